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
#include <memory>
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

// Whether a file that another program is writing may be opened and read meanwhile. Not on
// Windows, where the server's backup service shares the file it writes with nobody: an open
// there before its own would make it fail.
bool ReadableWhileWritten();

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

// Gives the file `from` the name `to`, replacing a file there in one step. Elsewhere than Windows
// the replaced file's blocks go back to the file system after the call returns (see
// HeldFile::Delete). False, with the reason in `error`, when the rename failed: both files are as
// they were.
bool RenameReplacing(const std::string& from, const std::string& to, std::string& error);

// What taking a file found on the way.
struct TakeReport {
  bool waited = false;     // another program had it at first
  bool stillHeld = false;  // another program still had it at the end of the wait
  // The programs whose open files could not be looked at (another user's, without root), which
  // the check passed over; empty when every one was looked at.
  std::string unseen;
};

// A database file taken from its server for the program itself, from its copy to its deletion.
// Windows: opened shared with nobody, so the server cannot open it again. Elsewhere: under the
// exclusive lock that Firebird 3.0 takes on a database it has open, and with no other process
// having it open (a 2.x server takes no lock); since a 2.x server could still open it by name,
// the deletion first moves it to another name and looks again. Let go, never deleted, when the
// object ends without Delete.
class HeldFile {
 public:
  HeldFile();
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Waits up to `milliseconds` until no other program has the regular file at `path` open (a
  // link under `path` is refused, not followed), then holds it. False with the reason in
  // `error` (who has it, when `report.stillHeld`), and nothing held.
  bool Take(const std::string& path, int milliseconds, TakeReport& report, std::string& error);
  // The first `size` bytes of the held file, fewer when it is shorter.
  bool ReadStart(std::size_t size, std::string& bytes, std::string& error);
  // The held file's size in bytes.
  std::int64_t Size() const;
  // Copies the held file whole to `to`, as WriteFileWhole writes, in large blocks; `copied`
  // hears the bytes copied so far every few megabytes and at the end. Elsewhere than Windows, a
  // copy that replaces nothing takes its name before it is on the disk: Delete puts it there
  // first, and refuses when it cannot.
  bool CopyTo(const std::string& to, const std::function<void(std::int64_t copied)>& copied,
              std::string& error);
  // Begins to put such a copy on the disk while the caller goes on, for Delete to wait less. A
  // server writing through to the disk (forced writes) in the copy waits behind it: begun once the
  // server has opened the copy, and, where the system allows, a piece at a time.
  void StartCopyToDisk();
  // Deletes the held file. Elsewhere than Windows it is refused, the file left under its name
  // and still held, when another process has it open, when it was written since it was taken,
  // or when its name no longer leads to it; once deleted (its name gone, on the disk), the file
  // is let go of on a thread of its own, since the file system may take a while to give its
  // blocks back.
  bool Delete(std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zelvano::platform
