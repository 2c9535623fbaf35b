#include "firebird/ClientLibraryLoader.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>

#include "firebird/ClientSearch.h"
#include "platform/Files.h"
#include "platform/Libraries.h"

namespace zelvano::firebird {

namespace {

// Size and FNV-1a digest of the file: two copies of the same library are the same library.
std::string ContentIdentity(const std::string& path) {
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  std::uint64_t digest = 14695981039346656037ull;
  std::uint64_t size = 0;
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto count = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < count; ++i) {
      digest = (digest ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
    }
    size += count;
  }
  return std::to_string(size) + ":" + std::to_string(digest);
}

}  // namespace

ClientLibraryLoader::ClientLibraryLoader(std::string programFolder, std::vector<std::string> names)
    : programFolder_(std::move(programFolder)), names_(std::move(names)) {}

const ClientLibrary& ClientLibraryLoader::Current() {
  const ClientPlaces places{programFolder_, platform::RegisteredFirebirds(), platform::SystemLibraryFolder(),
                            sizeof(void*) == 8, platform::PathSeparator()};
  const std::vector<std::string> lastNames = platform::ClientLibraryLastNames();
  std::vector<std::string> lines;  // for the log
  std::string failures;            // for the error
  std::map<std::string, std::string> folderReasons;
  // Consecutive candidates in one folder: a line for the folder when none of them is there.
  std::string runPlace;
  std::string runWhat;
  std::string runNames;
  bool runFound = false;
  const auto closeRun = [&] {
    if (!runPlace.empty() && !runFound)
      lines.push_back("Cliente do Firebird: nenhum " + runNames + " em " + runWhat + " (" + runPlace + ")");
    runPlace.clear();
    runNames.clear();
    runFound = false;
  };
  const auto failed = [&](const std::string& file, const std::string& reason) {
    lines.push_back("Cliente do Firebird: " + file + " não carregado: " + reason);
    failures += "\n" + file + ": " + reason;
  };
  for (const auto& candidate : ClientCandidates(places, names_, lastNames)) {
    if (candidate.place != runPlace) closeRun();
    const std::string name = candidate.file.substr(candidate.place.size());
    runPlace = candidate.place;
    runWhat = candidate.what;
    runNames += (runNames.empty() ? "" : ", ") + name;
    const ClientLibrary* library = nullptr;
    try {
      if (candidate.place.empty()) {
        library = &LoadBySystemSearch(candidate.file);
      } else if (platform::IsFile(candidate.file)) {
        runFound = true;
        const std::string mismatch = platform::LibraryMismatch(candidate.file);
        if (!mismatch.empty()) {
          failed(candidate.file, mismatch);
          continue;
        }
        library = &LoadFromFolder(candidate.file);
      }
    } catch (const LibraryNotLoaded& reason) {
      // The system's search finds the file beside the program first: its reason is said once.
      const bool sameAsBeside = candidate.place.empty() && folderReasons[name] == reason.what();
      if (candidate.place == programFolder_) folderReasons[name] = reason.what();
      if (!sameAsBeside) failed(candidate.file, reason.what());
    }
    if (!library) continue;
    // Where the system's search of plain names decides (no system folder of ours), the log keeps
    // its lines as they were: there is no walk of places to tell.
    if (library != said_ && Say && !places.systemFolder.empty()) {
      for (const auto& line : lines) Say(line);
      Say("Cliente do Firebird carregado: " + candidate.file + " (" + candidate.what + ")");
    }
    said_ = library;
    return *library;
  }
  closeRun();
  std::string allNames;
  for (const auto& name : names_) allNames += (allNames.empty() ? "" : ", ") + name;
  for (const auto& name : lastNames) allNames += "; por último, " + name;
  std::string where;
  for (const auto& place : SearchedPlaces(places)) where += "\n- " + place;
  throw std::runtime_error("Não foi possível carregar a biblioteca cliente do Firebird." + failures +
                           "\n\nProcurado o cliente do Firebird de " + platform::ProgramBitness() + " (" +
                           allNames + "), nesta ordem:" + where + platform::ClientLibraryAdvice(failures));
}

const ClientLibrary* ClientLibraryLoader::Find(const std::string& path, const std::string& content) const {
  for (const auto& entry : loaded_) {
    if (entry.path == path && entry.content == content) return entry.library.get();
  }
  return nullptr;
}

const ClientLibrary& ClientLibraryLoader::LoadFromFolder(const std::string& path) {
  const std::string content = ContentIdentity(path);
  if (const auto* known = Find(path, content)) return *known;
  // The system's loader hands back the library already loaded under the same name even when
  // the file has been replaced since; a spelling of the path that no earlier load used makes
  // it read the file as it is now.
  const auto folder = platform::FromPath(platform::ToPath(path).parent_path()) + platform::PathSeparator();
  const auto fileName = platform::FromPath(platform::ToPath(path).filename());
  std::string spelling = folder;
  for (const auto& entry : loaded_) {
    if (entry.path == path) spelling += std::string(".") + platform::PathSeparator();
  }
  loaded_.push_back({path, content, std::make_unique<ClientLibrary>(spelling + fileName, path)});
  return *loaded_.back().library;
}

const ClientLibrary& ClientLibraryLoader::LoadBySystemSearch(const std::string& name) {
  if (const auto* known = Find(name, {})) return *known;
  loaded_.push_back({name, {}, std::make_unique<ClientLibrary>(name, name)});
  return *loaded_.back().library;
}

}  // namespace zelvano::firebird
