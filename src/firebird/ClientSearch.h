#pragma once
// Where the Firebird client library is looked for, in order: beside the program; in the folders
// of the registered Firebird servers, as Firebird's installers lay them out (2.x: bin\; 3.0: the
// folder itself; a 64-bit installer also puts a 32-bit client in WOW64\); in the system's library
// folder, or where there is none, through the system's search of plain names. The last names
// (gds32.dll, a name an installer may give the client) are tried after all others, in the same
// places.

#include <string>
#include <vector>

#include "platform/Libraries.h"

namespace zelvano::firebird {

struct ClientPlaces {
  std::string programFolder;  // each folder ends with `separator`
  std::vector<platform::RegisteredFirebird> registered;
  std::string systemFolder;  // empty: the system's search of plain names instead
  bool program64 = false;
  std::string separator;
};

struct ClientCandidate {
  std::string file;   // a full path, or a plain name for the system's search
  std::string place;  // the folder it is in (empty for a plain name)
  std::string what;   // that folder in the operator's words
};

std::vector<ClientCandidate> ClientCandidates(const ClientPlaces& places,
                                              const std::vector<std::string>& names,
                                              const std::vector<std::string>& lastNames);

// The places of `places`, in order, in the operator's words: "pasta do programa (C:\Z\)", ...
std::vector<std::string> SearchedPlaces(const ClientPlaces& places);

}  // namespace zelvano::firebird
