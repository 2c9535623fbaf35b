#pragma once
// Finds the Firebird client library the way the program is meant to: by its plain platform
// names, in the places ClientSearch.h lists, in order. A file that cannot be loaded (a copy built
// for another architecture) does not hide the next one; one of another bitness is skipped
// without asking the system to load it. Every call searches again, so a library put beside the
// program after an earlier service call (RESTORE copies the 3.0 client there) is the one the
// next call uses.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firebird/ClientLibrary.h"
#include "platform/Libraries.h"

namespace zelvano::firebird {

class ClientLibraryLoader {
 public:
  // `programFolder` ends with the platform's separator. `names`: the plain names, in the order
  // they are tried.
  explicit ClientLibraryLoader(std::string programFolder,
                               std::vector<std::string> names = platform::ClientLibraryNames());

  // Gets the lines of a search that found another library than the one before: each place
  // looked in, each file skipped and why, and the one loaded. Only where the program walks the
  // places itself (a system library folder, Windows); the system's search of plain names is not told.
  std::function<void(const std::string&)> Say;

  // The library the search finds now, loaded when it is not one already in use. Libraries
  // loaded by earlier calls stay loaded. Throws naming every library tried and why it failed;
  // a library that loads but lacks a function the services need ends the search with its error.
  const ClientLibrary& Current();

 private:
  struct Loaded {
    std::string path;     // full path in the program's folder, or the plain name
    std::string content;  // identity of a file in the program's folder: its bytes' digest
    std::unique_ptr<ClientLibrary> library;
  };

  const ClientLibrary* Find(const std::string& path, const std::string& content) const;
  // Each throws LibraryNotLoaded with the system's reason when the system cannot load it.
  const ClientLibrary& LoadFromFolder(const std::string& path);
  const ClientLibrary& LoadBySystemSearch(const std::string& name);

  std::string programFolder_;
  std::vector<std::string> names_;
  std::vector<Loaded> loaded_;
  const ClientLibrary* said_ = nullptr;
};

}  // namespace zelvano::firebird
