#pragma once
// Finds the Firebird client library the way the program is meant to: by its plain platform
// names, each first in the program's own folder, then through the system's search. Every call
// searches again, so a library put beside the program after an earlier service call (RESTORE
// copies the 3.0 client there) is the one the next call uses.

#include <memory>
#include <string>
#include <vector>

#include "firebird/ClientLibrary.h"

namespace zelvano::firebird {

class ClientLibraryLoader {
 public:
  // `programFolder` ends with the platform's separator.
  explicit ClientLibraryLoader(std::string programFolder);

  // The library the search finds now, loaded when it is not one already in use. Libraries
  // loaded by earlier calls stay loaded. Throws naming every library tried and why it failed.
  const ClientLibrary& Current();

 private:
  struct Loaded {
    std::string path;     // full path in the program's folder, or the plain name
    std::string content;  // identity of a file in the program's folder: its bytes' digest
    std::unique_ptr<ClientLibrary> library;
  };

  const ClientLibrary* Find(const std::string& path, const std::string& content) const;
  const ClientLibrary* LoadFromFolder(const std::string& path, std::string& error);
  const ClientLibrary* LoadBySystemSearch(const std::string& name, std::string& error);

  std::string programFolder_;
  std::vector<Loaded> loaded_;
};

}  // namespace zelvano::firebird
