#pragma once
// Shared libraries loaded at run time, and the Firebird client on this system: where it is, under
// which names, how it reaches a local server, and the system's bitness. Part of the platform
// layer, whose rules Files.h states.

#include <string>
#include <vector>

namespace zelvano::platform {

// True when the operating system is 64-bit, also asked from a 32-bit program.
bool IsWindows64();

// Where the Firebird 3.0 installation keeps its client library.
std::string DefaultFbClient3();

// The libraries that the library file at `path` imports by name (a PE file's import table). Empty
// where a copied library finds what it needs through the system's search (shared objects), or
// when the file cannot be read.
std::vector<std::string> ImportedLibraries(const std::string& path);

// Plain names under which the Firebird client library is loaded, in the order they are tried.
std::vector<std::string> ClientLibraryNames();
// Names tried after every place has been searched for ClientLibraryNames(): the old name a
// Firebird installer may give the client in the system's folder.
std::vector<std::string> ClientLibraryLastNames();

// A Firebird server registered on this system: its folder (ending with the separator) and
// whether it was registered by a 64-bit installer.
struct RegisteredFirebird {
  std::string folder;
  bool is64 = false;
};
// The Firebird servers registered on this system, the registry view of the program's own
// bitness first; each folder once.
std::vector<RegisteredFirebird> RegisteredFirebirds();

// The system's own library folder for this program's bitness (ending with the separator), where
// Firebird's installers copy the client; empty where the client is found by the system's search
// of plain names instead.
std::string SystemLibraryFolder();

// Why this program cannot load the library file at `path` (built for another processor or
// bitness), told before the system is asked; empty when it may be tried.
std::string LibraryMismatch(const std::string& path);

// The program's bitness in the operator's words: "32 bits" or "64 bits".
std::string ProgramBitness();

// What the operator reads when no client library loads, after the loader's lines (`said`): which
// client the program needs and how to get it, and the clients of another bitness where Firebird
// installs them that `said` does not name yet. Empty where there is nothing to add.
std::string ClientLibraryAdvice(const std::string& said);

// Whether a Firebird 3.0 client can reach a server on this machine without TCP/IP.
bool HasLocalServerTransport();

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
