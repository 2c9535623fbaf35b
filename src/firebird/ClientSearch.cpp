/*
 * Turns a description of the machine into the ordered list of library files to try, without
 * looking at the disk. One private list of folders feeds both the candidates and the texts that
 * name the places, so the two keep the same order. An empty system folder adds plain names to the
 * former and a closing phrase to the latter.
 */
#include "firebird/ClientSearch.h"

namespace zelvano::firebird {

namespace {

struct Folder {
  std::string path;
  std::string what;
};

std::vector<Folder> Folders(const ClientPlaces& places) {
  std::vector<Folder> folders = {{places.programFolder, "pasta do programa"}};
  for (const auto& server : places.registered) {
    const std::string registered =
        std::string("Firebird registrado, ") + (server.is64 ? "64" : "32") + " bits";
    // The server's version is not consulted, so both layouts are listed for each one.
    folders.push_back(
        {server.folder + "bin" + places.separator, "bin" + places.separator + " do " + registered});
    folders.push_back({server.folder, registered});
    // Only a 64-bit installer brings a second client, of 32 bits, for 32-bit programs.
    if (server.is64 && !places.program64)
      folders.push_back(
          {server.folder + "WOW64" + places.separator, "WOW64" + places.separator + " do " + registered});
  }
  if (!places.systemFolder.empty()) folders.push_back({places.systemFolder, "pasta do sistema"});
  return folders;
}

}  // namespace

std::vector<ClientCandidate> ClientCandidates(const ClientPlaces& places,
                                              const std::vector<std::string>& names,
                                              const std::vector<std::string>& lastNames) {
  const auto folders = Folders(places);
  std::vector<ClientCandidate> candidates;
  // The name group is the outer loop: with names a and b, last name c, and folders P and S, the
  // order is Pa, Pb, Sa, Sb, Pc, Sc.
  for (const auto* group : {&names, &lastNames}) {
    for (const auto& folder : folders) {
      for (const auto& name : *group) candidates.push_back({folder.path + name, folder.path, folder.what});
    }
    if (places.systemFolder.empty()) {
      for (const auto& name : *group) candidates.push_back({name, {}, "busca do sistema"});
    }
  }
  return candidates;
}

std::vector<std::string> SearchedPlaces(const ClientPlaces& places) {
  std::vector<std::string> said;
  for (const auto& folder : Folders(places)) said.push_back(folder.what + " (" + folder.path + ")");
  if (places.systemFolder.empty()) said.emplace_back("as pastas em que o sistema busca bibliotecas");
  return said;
}

}  // namespace zelvano::firebird
