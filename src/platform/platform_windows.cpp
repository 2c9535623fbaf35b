// The platform layer on Windows.
#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "platform/PeHeader.h"
#include "platform/Process.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// shellapi.h needs windows.h before it.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace zelvano::platform {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size, nullptr,
                      nullptr);
  return utf8;
}

std::string ModulePath(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return Narrow(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? Narrow(text) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// The processor a PE file is built for, from its header; 0 when it is no PE file.
WORD PeMachineOf(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::string start(kPeHeaderReach, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(in.gcount()));
  return PeMachine(start);
}

constexpr WORD kProgramMachine = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
constexpr WORD kOtherMachine = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;

// The names in the import table of the PE file `bytes`; empty when it has none or is no PE file.
std::vector<std::string> PeImports(const std::string& bytes) {
  bool inside = true;
  const auto number = [&](std::size_t at, std::size_t size) -> std::uint32_t {
    std::uint32_t value = 0;
    if (at > bytes.size() || bytes.size() - at < size) {
      inside = false;
      return 0;
    }
    std::memcpy(&value, bytes.data() + at, size);
    return value;
  };
  if (bytes.compare(0, 2, "MZ") != 0) return {};
  const std::uint32_t pe = number(0x3C, 4);
  if (number(pe, 4) != 0x00004550 || !inside) return {};  // "PE\0\0"
  const std::uint32_t sections = number(pe + 6, 2);
  const std::uint32_t optionalSize = number(pe + 20, 2);
  const std::size_t optional = pe + 24;
  const std::uint32_t magic = number(optional, 2);
  const std::size_t directories = optional + (magic == 0x20B ? 112 : 96);
  const std::uint32_t directoryCount = number(directories - 4, 4);
  const std::uint32_t importRva = directoryCount > 1 ? number(directories + 8, 4) : 0;
  const auto offsetOf = [&](std::uint32_t rva) -> std::size_t {
    for (std::uint32_t i = 0; i < sections && inside; ++i) {
      const std::size_t header = optional + optionalSize + i * 40;
      const std::uint32_t start = number(header + 12, 4);
      const std::uint32_t length = std::max(number(header + 8, 4), number(header + 16, 4));
      if (rva >= start && rva - start < length) return number(header + 20, 4) + (rva - start);
    }
    inside = false;
    return 0;
  };
  std::vector<std::string> names;
  if (!inside || importRva == 0) return names;
  for (std::size_t entry = offsetOf(importRva); inside; entry += 20) {
    const std::uint32_t nameRva = number(entry + 12, 4);
    if (nameRva == 0) break;
    const std::size_t name = offsetOf(nameRva);
    const std::size_t end = inside ? bytes.find('\0', name) : std::string::npos;
    if (end == std::string::npos) break;
    names.push_back(bytes.substr(name, end - name));
  }
  return names;
}

// The file the loader would take for a bare name, near enough to name it in an error.
std::wstring LocateLibrary(const std::wstring& nameOrPath) {
  if (nameOrPath.find_first_of(L"\\/:") != std::wstring::npos) return nameOrPath;
  std::wstring found(MAX_PATH, L'\0');
  const DWORD length = SearchPathW(nullptr, nameOrPath.c_str(), nullptr, MAX_PATH, found.data(), nullptr);
  if (length == 0 || length >= MAX_PATH) return {};
  found.resize(length);
  return found;
}

// "Not a valid Win32 application" says nothing of the usual cause: a client library of the other
// bitness. Empty when that is not it.
std::string WrongBitnessText(const std::string& nameOrPath) {
  const std::wstring file = LocateLibrary(Wide(nameOrPath));
  const std::string mismatch = PeMachineMismatch(file.empty() ? 0 : PeMachineOf(file), kProgramMachine);
  if (mismatch.empty()) return {};
  return Narrow(file) + " " + mismatch + ": instale o cliente do Firebird de " + ProgramBitness();
}

// A value of the Firebird servers' key in one registry view (KEY_WOW64_32KEY or _64KEY); empty
// when it is not there.
std::wstring FirebirdInstancesValue(const wchar_t* name, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances", 0,
                    KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
    return {};
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    DWORD type = 0;
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    const LSTATUS status =
        RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
    if (status == ERROR_MORE_DATA) {
      value.resize(size / sizeof(wchar_t) + 1);
      continue;
    }
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
      value.clear();
    else
      value.resize(wcsnlen(value.data(), size / sizeof(wchar_t)));
    break;
  }
  RegCloseKey(key);
  return value;
}

// The folder of the system's own libraries where this program's loader finds them: System32, or
// SysWOW64 for a 32-bit program on 64-bit Windows (which reaches it through System32 too).
std::wstring SystemFolderOfThisProgram() {
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetSystemWow64DirectoryW(folder.data(), MAX_PATH));
  if (sizeof(void*) == 8 || !IsWindows64() || folder.empty()) {
    folder.assign(MAX_PATH, L'\0');
    folder.resize(GetSystemDirectoryW(folder.data(), MAX_PATH));
  }
  return folder;
}

// Links and mount points redirect a write; other reparse points (cloud files under OneDrive) do
// not. A tag that cannot be read counts as a link.
bool IsLink(HANDLE handle) {
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return true;
  return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

std::atomic<HWND> desktopOwner{nullptr};

}  // namespace

std::string ExePath() {
  const std::string path = ModulePath(nullptr);
  return path.substr(0, path.find_last_of("\\:") + 1);
}

bool IsFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(ToPath(name), error);
}

const char* PathSeparator() { return "\\"; }

bool FileNamesIgnoreCase() { return true; }

std::filesystem::path ToPath(const std::string& utf8) { return std::filesystem::path(Wide(utf8)); }

std::string FromPath(const std::filesystem::path& path) { return Narrow(path.wstring()); }

bool HasAnsiCodePage() { return true; }

bool AnsiToUtf8(std::string_view ansi, std::string& utf8) {
  utf8.clear();
  if (ansi.empty()) return true;
  const int size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (size <= 0) return false;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), size);
  utf8 = Narrow(wide);
  return true;
}

bool Utf8ToAnsi(std::string_view utf8, std::string& ansi) {
  // With UTF-8 as the system code page (Windows' "Beta: UTF-8" option) the text is already in
  // it; that code page also refuses the flag and the default-character question below.
  if (GetACP() == CP_UTF8) {
    ansi.assign(utf8);
    return true;
  }
  const std::wstring wide = Wide(std::string(utf8));
  ansi.clear();
  if (wide.empty()) return true;
  BOOL lossy = FALSE;
  const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return false;
  ansi.assign(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()), ansi.data(),
                      size, nullptr, nullptr);
  return true;
}

std::string ErrorCodeText(const std::error_code& error) {
  const std::string ansi = error.message();
  std::string utf8;
  return AnsiToUtf8(ansi, utf8) ? utf8 : ansi;
}

bool IsWindows64() {
  // A 64-bit process runs on 64-bit Windows only; a 32-bit one asks which processor the system
  // is built for (IsWow64Process2, Windows 10 1709 and later; emulated x86 on ARM64 too), or else
  // whether it is emulated.
  if (sizeof(void*) == 8) return true;
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (!kernel) return false;
  using IsWow64Process2Fn = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  if (auto isWow64Process2 = reinterpret_cast<IsWow64Process2Fn>(
          reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process2")))) {
    USHORT process = 0;
    USHORT native = 0;
    if (isWow64Process2(GetCurrentProcess(), &process, &native))
      return native == IMAGE_FILE_MACHINE_AMD64 || native == IMAGE_FILE_MACHINE_ARM64;
  }
  auto isWow64Process =
      reinterpret_cast<IsWow64ProcessFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "IsWow64Process")));
  BOOL flag = FALSE;
  return isWow64Process && isWow64Process(GetCurrentProcess(), &flag) && flag != FALSE;
}

bool OpenWithDesktop(const std::string& path, std::string& error) {
  // Operations run off the window's thread, where GetActiveWindow() has no window to give.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.hwnd = desktopOwner.load();
  info.lpVerb = L"open";
  const std::wstring file = Wide(path);
  info.lpFile = file.c_str();
  info.nShow = SW_SHOW;
  if (ShellExecuteExW(&info)) return true;
  const DWORD code = GetLastError();
  error = code == ERROR_CANCELLED ? "a execução como administrador foi recusada" : ErrorText(code);
  return false;
}

void SetDesktopOwnerWindow(std::uintptr_t nativeHandle) {
  desktopOwner.store(reinterpret_cast<HWND>(nativeHandle));
}

std::FILE* OpenForWritingNoFollow(const std::string& path, bool truncate, std::string& error) {
  // The reparse point itself is opened, never its target; OPEN_ALWAYS does not empty a file
  // that is then refused.
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = ErrorText(GetLastError());
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER zero{};
  std::string refusal;
  if (!GetFileInformationByHandle(handle, &info))
    refusal = ErrorText(GetLastError());
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLink(handle))
    refusal = "é um link (ponto de nova análise)";
  else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(handle) != FILE_TYPE_DISK)
    refusal = "não é um arquivo comum";
  else if (info.nNumberOfLinks > 1)
    refusal = "o arquivo tem outros nomes (links)";
  else if (!SetFilePointerEx(handle, zero, nullptr, truncate ? FILE_BEGIN : FILE_END) ||
           (truncate && !SetEndOfFile(handle)))
    refusal = ErrorText(GetLastError());
  if (!refusal.empty()) {
    CloseHandle(handle);
    error = refusal;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), truncate ? 0 : _O_APPEND);
  if (fd == -1) {
    CloseHandle(handle);
    error = "não foi possível usar o arquivo aberto";
    return nullptr;
  }
  _setmode(fd, _O_BINARY);
  std::FILE* file = _fdopen(fd, truncate ? "wb" : "ab");
  if (!file) {
    _close(fd);  // closes the handle as well
    error = "não foi possível usar o arquivo aberto";
  }
  return file;
}

bool SyncToDisk(std::FILE* file) { return std::fflush(file) == 0 && _commit(_fileno(file)) == 0; }

bool ReadableWhileWritten() { return false; }

bool CreateBackupFolder(const std::string& path, std::string& error) {
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  error = "Não foi possível criar a pasta " + path + ": " + ErrorText(GetLastError());
  return false;
}

std::string DefaultLocalBackup() { return "C:\\ZARNEKNOVO\\BK"; }

std::string DefaultFbClient3() { return "C:\\Program Files\\Firebird\\Firebird_3_0\\fbclient.dll"; }

std::vector<std::string> ImportedLibraries(const std::string& path) {
  std::ifstream in(ToPath(path), std::ios::binary);
  return PeImports({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

std::vector<std::string> ClientLibraryNames() { return {"fbclient.dll", "fbembed.dll"}; }

std::vector<std::string> ClientLibraryLastNames() { return {"gds32.dll"}; }

std::vector<RegisteredFirebird> RegisteredFirebirds() {
  // A 32-bit installer on 64-bit Windows registers in the 32-bit view; on 32-bit Windows both
  // flags read the one registry there is.
  std::vector<RegisteredFirebird> servers;
  const bool ours64 = sizeof(void*) == 8;
  for (const bool is64 : {ours64, !ours64}) {
    if (is64 && !IsWindows64()) continue;
    std::wstring folder =
        FirebirdInstancesValue(L"DefaultInstance", is64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY);
    if (folder.empty()) continue;
    if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    const std::string utf8 = Narrow(folder);
    if (std::none_of(servers.begin(), servers.end(), [&](const auto& known) { return known.folder == utf8; }))
      servers.push_back({utf8, is64});
  }
  return servers;
}

std::string SystemLibraryFolder() { return Narrow(SystemFolderOfThisProgram()) + "\\"; }

std::string LibraryMismatch(const std::string& path) {
  return PeMachineMismatch(PeMachineOf(Wide(path)), kProgramMachine);
}

std::string ProgramBitness() { return sizeof(void*) == 8 ? "64 bits" : "32 bits"; }

std::string ClientLibraryAdvice(const std::string& said) {
  const std::string bits = ProgramBitness();
  std::string advice = "\n\nEste programa é de " + bits + " e precisa do cliente do Firebird de " + bits +
                       ": o Firebird 2.5 ou 3.0 de " + bits + " o traz" +
                       (sizeof(void*) == 8 ? "" : ", e o de 64 bits também, em WOW64\\ da sua pasta") +
                       "; ou copie o fbclient.dll desse cliente, com as DLLs ao lado dele (msvcr*.dll, "
                       "msvcp*.dll) e o firebird.msg, para a pasta do zelvano3.exe.";
  // The other bitness's clients, in the folders of the other bitness, which this program's
  // search never reads: the system's other folder and Firebird's folders under the other
  // Program Files.
  std::vector<std::filesystem::path> places;
  std::wstring folder(MAX_PATH, L'\0');
  if (sizeof(void*) == 8) {
    folder.resize(GetSystemWow64DirectoryW(folder.data(), MAX_PATH));
  } else if (IsWindows64()) {
    folder.resize(GetWindowsDirectoryW(folder.data(), MAX_PATH));
    if (!folder.empty()) folder += L"\\Sysnative";  // the real System32, seen from a 32-bit program
  } else {
    folder.clear();
  }
  if (!folder.empty()) places.emplace_back(folder);
  for (const wchar_t* variable :
       {sizeof(void*) == 8 ? L"ProgramFiles(x86)" : L"ProgramW6432", L"ProgramFiles"}) {
    folder.assign(MAX_PATH, L'\0');
    folder.resize(GetEnvironmentVariableW(variable, folder.data(), MAX_PATH));
    if (folder.empty()) continue;
    std::error_code error;
    for (std::filesystem::directory_iterator it(std::filesystem::path(folder) / L"Firebird", error), end;
         !error && it != end; it.increment(error)) {
      places.push_back(it->path());
      places.push_back(it->path() / L"bin");
    }
  }
  std::string found;
  for (const auto& place : places) {
    for (const auto& name : ClientLibraryNames()) {
      const std::wstring file = (place / Wide(name)).wstring();
      if (PeMachineOf(file) != kOtherMachine || said.find(Narrow(file)) != std::string::npos) continue;
      if (found.find(Narrow(file)) == std::string::npos) found += "\n" + Narrow(file);
    }
  }
  if (!found.empty())
    advice += "\n\nHá cliente do Firebird de " + std::string(sizeof(void*) == 8 ? "32" : "64") +
              " bits, que este programa não carrega:" + found;
  return advice;
}

bool HasLocalServerTransport() { return true; }

bool HasGraphicalDisplay() { return true; }

std::vector<std::string> CommandLineArguments(int, char*[]) {
  // argv holds what the narrow code page could keep; the wide command line keeps every character.
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!wide) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

namespace {

bool Unconnected(DWORD stream) {
  const HANDLE handle = GetStdHandle(stream);
  return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

std::atomic<bool> interruptRequested{false};
const char* interruptNotice = "";

// Runs on a thread of its own. Closing the console, logging off and shutting down end the
// process a few seconds after this returns, whatever it answers: those are left to the system.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  interruptRequested = true;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), interruptNotice, static_cast<DWORD>(std::strlen(interruptNotice)),
            &written, nullptr);
  return TRUE;
}

}  // namespace

namespace {

// The console's output code page before the program set UTF-8, put back at exit: the console
// belongs to the user's cmd, which must not keep the program's choice.
UINT consoleCodePage = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(consoleCodePage); }

}  // namespace

bool CommandsRunInConsoleProgram() { return true; }

void UseStartingTerminal() {
  // A windowed program gets no console: started from one, it borrows it for the streams that
  // the starter did not redirect.
  const bool input = Unconnected(STD_INPUT_HANDLE);
  const bool output = Unconnected(STD_OUTPUT_HANDLE);
  const bool error = Unconnected(STD_ERROR_HANDLE);
  if ((input || output || error) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    if (input) std::freopen("CONIN$", "r", stdin);
    if (output) std::freopen("CONOUT$", "w", stdout);
    if (error) std::freopen("CONOUT$", "w", stderr);
  }
  const UINT codePage = GetConsoleOutputCP();
  if (codePage != 0 && codePage != CP_UTF8 && consoleCodePage == 0) {
    consoleCodePage = codePage;
    std::atexit(RestoreConsoleCodePage);
  }
  SetConsoleOutputCP(CP_UTF8);
}

bool StandardErrorIsTerminal() {
  // The NUL device is a character device too, but has no console mode.
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return !Unconnected(STD_ERROR_HANDLE) && GetFileType(handle) == FILE_TYPE_CHAR &&
         GetConsoleMode(handle, &mode);
}

void DeferInterrupts(const char* notice) {
  interruptNotice = notice;
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
}

bool InterruptRequested() { return interruptRequested; }

bool WaitForInterrupt(int milliseconds) {
  const auto until = GetTickCount64() + static_cast<ULONGLONG>(std::max(milliseconds, 0));
  while (!interruptRequested && GetTickCount64() < until) Sleep(10);
  return interruptRequested;
}

bool ReadStandardInputLine(std::string& line) {
  if (interruptRequested) return false;
  return static_cast<bool>(std::getline(std::cin, line));
}

void OpenNullOnClosedStandardStreams() {}

namespace {

bool FailedWith(const std::string& what, DWORD code, std::string& error) {
  error = what + ": " + ErrorText(code);
  return false;
}

// Gives the flushed file at `temporary` the name `path` in one step, the rename itself written
// through. An antivirus or indexer that opens a new file for a moment makes the rename fail with
// a sharing violation: tried again for a few seconds. The whole copy stays when it still fails.
bool RenameWhole(const std::string& temporary, const std::string& path, std::string& error) {
  const auto until = GetTickCount64() + 5000;
  for (;;) {
    if (MoveFileExW(Wide(temporary).c_str(), Wide(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    const DWORD code = GetLastError();
    const bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    if (!held || GetTickCount64() >= until) {
      FailedWith("Não foi possível dar a " + temporary + " o nome " + path, code, error);
      error += ". A cópia completa ficou em " + temporary;
      return false;
    }
    Sleep(100);
  }
}

}  // namespace

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  const std::string temporary = path + ".parcial";
  const std::wstring wideTemporary = Wide(temporary);
  const HANDLE file = CreateFileW(wideTemporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return FailedWith("Não foi possível criar " + temporary, GetLastError(), error);
  DWORD written = 0;
  const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  const bool flushed = whole && FlushFileBuffers(file);
  const DWORD writeError = GetLastError();
  CloseHandle(file);
  if (!flushed) {
    DeleteFileW(wideTemporary.c_str());
    return FailedWith("Não foi possível gravar " + temporary + (whole ? " no disco" : ""), writeError, error);
  }
  return RenameWhole(temporary, path, error);
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string& error) {
  std::error_code renameError;
  std::filesystem::rename(ToPath(from), ToPath(to), renameError);
  if (!renameError) return true;
  error = "Não foi possível dar a " + from + " o nome " + to + ": " + ErrorCodeText(renameError);
  return false;
}

namespace {

// A handle closed on every path, also when a progress callback throws.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (Valid()) CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE handle_;
};

// The temporary copy, deleted on every path unless it was kept.
struct TemporaryCopy {
  std::wstring path;
  bool kept = false;
  ~TemporaryCopy() {
    if (!kept) DeleteFileW(path.c_str());
  }
};

constexpr DWORD kCopyBlock = 8u << 20;

bool NotHeld(std::string& error) {
  error = "o arquivo não foi tomado";
  return false;
}

}  // namespace

struct HeldFile::State {
  State(HANDLE opened, std::string name) : handle(opened), path(std::move(name)) {}
  OwnedHandle handle;
  std::string path;
  std::int64_t size = 0;
};

HeldFile::HeldFile() = default;
HeldFile::~HeldFile() = default;

bool HeldFile::Take(const std::string& path, int milliseconds, TakeReport& report, std::string& error) {
  state_.reset();
  report = {};
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    // Shared with nobody: it opens only once no one else has the file open, and then no one
    // else can open it until it is let go of. The link itself, never its target.
    auto state = std::make_unique<State>(CreateFileW(Wide(path).c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                                     OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                                         path);
    if (state->handle.Valid()) {
      BY_HANDLE_FILE_INFORMATION info{};
      if (!GetFileInformationByHandle(state->handle.Get(), &info))
        return FailedWith("Não foi possível abrir " + path, GetLastError(), error);
      if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsLink(state->handle.Get())) {
        error = "Não foi possível abrir " + path + ": é um link (ponto de nova análise)";
        return false;
      }
      if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = "Não foi possível abrir " + path + ": não é um arquivo comum";
        return false;
      }
      state->size = (static_cast<std::int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
      state_ = std::move(state);
      return true;
    }
    const DWORD code = GetLastError();
    if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION)
      return FailedWith("Não foi possível abrir " + path, code, error);
    if (GetTickCount64() >= until) {
      report.stillHeld = true;
      error = ErrorText(code);
      return false;
    }
    report.waited = true;
    Sleep(200);
  }
}

bool HeldFile::ReadStart(std::size_t size, std::string& bytes, std::string& error) {
  if (!state_) return NotHeld(error);
  bytes.assign(size, '\0');
  OVERLAPPED at{};  // from the start, whatever the handle's position
  DWORD got = 0;
  if (!ReadFile(state_->handle.Get(), bytes.data(), static_cast<DWORD>(size), &got, &at) &&
      GetLastError() != ERROR_HANDLE_EOF)
    return FailedWith("Não foi possível ler " + state_->path, GetLastError(), error);
  bytes.resize(got);
  return true;
}

std::int64_t HeldFile::Size() const { return state_ ? state_->size : 0; }

bool HeldFile::CopyTo(const std::string& to, const std::function<void(std::int64_t copied)>& copied,
                      std::string& error) {
  if (!state_) return NotHeld(error);
  const std::string temporary = to + ".parcial";
  const HANDLE in = state_->handle.Get();
  const LARGE_INTEGER start{};
  if (!SetFilePointerEx(in, start, nullptr, FILE_BEGIN))
    return FailedWith("Não foi possível ler " + state_->path, GetLastError(), error);
  TemporaryCopy copy{Wide(temporary)};
  OwnedHandle out(CreateFileW(copy.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out.Valid()) return FailedWith("Não foi possível criar " + temporary, GetLastError(), error);
  std::vector<char> buffer(kCopyBlock);
  std::int64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), kCopyBlock, &got, nullptr))
      return FailedWith("Não foi possível copiar " + state_->path + " para " + temporary, GetLastError(),
                        error);
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(out.Get(), buffer.data(), got, &written, nullptr) || written != got)
      return FailedWith("Não foi possível copiar " + state_->path + " para " + temporary, GetLastError(),
                        error);
    total += got;
    if (copied) copied(total);
  }
  if (!FlushFileBuffers(out.Get()))
    return FailedWith("Não foi possível gravar " + temporary + " no disco", GetLastError(), error);
  out.Close();
  copy.kept = true;
  return RenameWhole(temporary, to, error);
}

// The copy is on the disk before it takes its name.
void HeldFile::StartCopyToDisk() {}

bool HeldFile::Delete(std::string& error) {
  if (!state_) return NotHeld(error);
  // Through the handle that shares nothing: the file the copy was taken from, gone when the
  // handle closes.
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  if (!SetFileInformationByHandle(state_->handle.Get(), FileDispositionInfo, &disposition,
                                  sizeof disposition))
    return FailedWith("Não foi possível apagar " + state_->path, GetLastError(), error);
  state_.reset();
  return true;
}

// The client library's console handlers, if any, cannot be told from the program's; there are
// no termination signals to keep.
void KeepingTerminationHandling(const std::function<void()>& action) { action(); }

namespace dynlib {

void* Open(const std::string& nameOrPath, std::string& error) {
  // A library given by path (a Firebird client copied beside the program) brings the C runtime
  // it imports in its own folder: the system's search would miss it on a clean Windows.
  const std::wstring wide = Wide(nameOrPath);
  HMODULE library = nullptr;
  if (wide.find_first_of(L"\\/:") == std::wstring::npos) {
    library = LoadLibraryW(wide.c_str());
  } else {
    std::error_code ignored;
    const auto full = std::filesystem::absolute(std::filesystem::path(wide), ignored).make_preferred();
    library = LoadLibraryExW(full.c_str(), nullptr,
                             LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  }
  if (!library) {
    const DWORD code = GetLastError();
    const std::string bitness = code == ERROR_BAD_EXE_FORMAT ? WrongBitnessText(nameOrPath) : std::string();
    error = bitness.empty() ? ErrorText(code) : bitness;
  }
  return library;
}

void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

std::string PathOf(void* library) { return ModulePath(static_cast<HMODULE>(library)); }

void Close(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

}  // namespace dynlib

}  // namespace zelvano::platform
