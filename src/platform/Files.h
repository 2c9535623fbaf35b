#pragma once
// Files and paths.
//
// The platform layer holds everything that differs between Windows and the other systems, declared
// by topic: Files.h, CodePage.h, Process.h, Desktop.h, Libraries.h. One source file per platform
// implements them all (platform_windows.cpp, platform_posix.cpp); nothing else tests the platform.
// Text is UTF-8 throughout. Nothing there throws: a call that can fail returns false (or nullptr),
// with the reason in the operator's words in its `error` argument; only SyncToDisk, which stands
// in for the C library's flush, reports through errno as the C library does.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace zelvano::platform {

// Folder of the running executable, with a trailing separator.
std::string ExePath();

// Whether a regular file exists under `name` (a bare name resolves against the current
// directory). A folder does not count; a link counts when its target exists.
bool IsFile(const std::string& name);

// The native separator between folder and file name ("\\" on Windows, "/" elsewhere).
const char* PathSeparator();

// Whether the file system compares file names without regard to case.
bool FileNamesIgnoreCase();

// UTF-8 text to a path and back, without going through the narrow code page.
std::filesystem::path ToPath(const std::string& utf8);
std::string FromPath(const std::filesystem::path& path);

// The text of a system error as the C++ library gives it, in UTF-8 (on Windows the library gives
// it in the ANSI code page).
std::string ErrorCodeText(const std::error_code& error);

// Opens a file of the program's own for writing, creating it when missing, without following a
// link: a symbolic link (on Windows a symbolic link or mount point, not a cloud file's reparse point), a file
// with more than one hard link or anything but a regular file is refused, so that a link planted under the
// name cannot redirect the write. `truncate` empties the file; otherwise every write goes to its end. Never
// waits (a FIFO under the name is refused at once). nullptr on failure, with the reason in `error`.
std::FILE* OpenForWritingNoFollow(const std::string& path, bool truncate, std::string& error);
// Writes what the stream and the system still hold of `file` out to the disk, so that a file
// about to replace another survives a power cut whole. False when that fails (errno is set).
bool SyncToDisk(std::FILE* file);

// Waits up to `milliseconds` until no other program holds the file at `path` open against its
// copy and deletion. Windows enforces the sharing a server opened a database with, so a server
// may hold it a moment after the database was shut down; elsewhere nothing holds a file so, and
// it returns at once. `waited` tells whether it had to wait; false when the file was still held at
// the end, with the system's reason in `error`. A file that cannot be opened for another reason
// counts as free: the copy or the deletion then says why.
bool WaitUntilFileReleased(const std::string& path, int milliseconds, bool& waited, std::string& error);

// Creates one folder level that a local database server running under its own account can
// write into. False when the folder could not be created (also when it is there already).
bool CreateBackupFolder(const std::string& path, std::string& error);

// The backup folder that "Carrega Config Local" proposes.
std::string DefaultLocalBackup();

// Files written whole or not at all: the bytes go to a temporary name beside `path` (`path` and
// ".parcial"), are flushed to the disk, and only then take `path`, replacing an earlier file in
// one step; a rename refused because another program (an antivirus, an indexer) holds a file for
// a moment is tried again for a few seconds. On failure the earlier file is as it was and `error`
// tells why in the operator's words (no room, no permission); the temporary file is removed,
// except when only the rename failed: then it stays, whole, and `error` names it.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);
// The same for a copy of the file `from`, in large blocks; `copied` hears the bytes copied so
// far every few megabytes and at the end.
bool CopyFileWhole(const std::string& from, const std::string& to,
                   const std::function<void(std::int64_t copied)>& copied, std::string& error);

}  // namespace zelvano::platform
