#pragma once
// Everything that differs between Windows and the other systems. One source file per platform
// implements it (platform_windows.cpp, platform_posix.cpp); nothing else tests the platform.
// Text is UTF-8 throughout. Nothing here throws: a call that can fail returns false (or nullptr),
// with the reason in the operator's words in its `error` argument; only SyncToDisk, which stands
// in for the C library's flush, reports through errno as the C library does.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

// The system's 8-bit (ANSI) code page, where there is one (Windows). Without one, or when the
// code page cannot hold the text, the conversions return false.
bool HasAnsiCodePage();
bool AnsiToUtf8(std::string_view ansi, std::string& utf8);
bool Utf8ToAnsi(std::string_view utf8, std::string& ansi);

// The text of a system error as the C++ library gives it, in UTF-8 (on Windows the library gives
// it in the ANSI code page).
std::string ErrorCodeText(const std::error_code& error);

// True when the operating system is 64-bit.
bool IsWindows64();

// Opens a file with the desktop's "open" action. False when it could not be started (a refused
// elevation, a start that the system or an antivirus blocked), with the system's reason in `error`.
bool OpenWithDesktop(const std::string& path, std::string& error);
// The main window's native handle, the owner of what OpenWithDesktop opens (an installer, the
// elevation prompt), so that it comes up in front even when the operator looked elsewhere.
void SetDesktopOwnerWindow(std::uintptr_t nativeHandle);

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

// Where the Firebird 3.0 installation keeps its client library.
std::string DefaultFbClient3();

// The libraries that the library file at `path` imports by name (a PE file's import table). Empty
// where a copied library finds what it needs through the system's search (shared objects), or
// when the file cannot be read.
std::vector<std::string> ImportedLibraries(const std::string& path);

// Plain names under which the Firebird client library is loaded, in the order they are tried.
std::vector<std::string> ClientLibraryNames();

// What the operator reads when no client library loads, after the loader's lines (`said`): where
// the system looked, which client the program needs and how to get it, and the clients of another
// bitness where Firebird installs them that `said` does not name yet. Empty where there is nothing to add.
std::string ClientLibraryAdvice(const std::string& said);

// Whether a Firebird 3.0 client can reach a server on this machine without TCP/IP.
bool HasLocalServerTransport();

// Whether a graphical session can be reached: on X11/Wayland systems DISPLAY, WAYLAND_DISPLAY
// or an explicit QT_QPA_PLATFORM; always true where the desktop is part of the system.
bool HasGraphicalDisplay();

// The terminal front end.
// Whether the windowed program cannot serve a console (Windows: a console does not wait for it),
// so that the terminal commands run in the console program beside it (zelvano3.com) instead.
bool CommandsRunInConsoleProgram();
// The program's arguments after its name, in UTF-8 (`argv` is in the narrow code page on Windows).
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);
// Connects standard input, output and error that the starter left unconnected (a windowed
// program on Windows) to the terminal the program was started from; output is UTF-8, and the
// console's own output code page comes back when the program exits.
void UseStartingTerminal();
// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool StandardErrorIsTerminal();
// From now on Ctrl+C and a request to terminate do not end the program: they are noted, and
// `notice` is written to standard error at once. Output to a closed pipe no longer ends it either.
void DeferInterrupts(const char* notice);
// Whether Ctrl+C or a request to terminate (also a hang-up, where there is one) arrived since
// DeferInterrupts.
bool InterruptRequested();
// Waits up to `milliseconds` for such an interrupt; true when one arrived, also before the call.
bool WaitForInterrupt(int milliseconds);
// Reads one line of standard input (without its line end), never reading past it. False at the
// end of input, or when an interrupt arrives before the line is whole (on Windows only an
// interrupt before the read is seen).
bool ReadStandardInputLine(std::string& line);
// Opens the null device on any of standard input, output and error that is closed, so that the
// files the program opens next never take their places. Does nothing where they cannot be closed so.
void OpenNullOnClosedStandardStreams();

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

// Runs `action`, which may load or first call a library that installs handlers of its own for
// the signals that end the program (the Firebird client does), then puts the program's own
// handling of those signals back. Where there are no such signals it only runs `action`.
void KeepingTerminationHandling(const std::function<void()>& action);

// Run-time loading of shared libraries.
namespace dynlib {
// Loads a library by name or path; on failure returns nullptr and puts the reason in `error`. A
// library given by path finds the libraries it imports in its own folder first.
void* Open(const std::string& nameOrPath, std::string& error);
// Looks a symbol up; nullptr when it is missing.
void* Symbol(void* library, const char* name);
// The full path of a loaded library (empty when unknown).
std::string PathOf(void* library);
void Close(void* library);
}  // namespace dynlib

}  // namespace zelvano::platform
