#include "firebird/ClientLibraryLoader.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>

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
  std::string failures;
  std::vector<std::string> besideReasons(names_.size());
  for (std::size_t i = 0; i < names_.size(); ++i) {
    const std::string besideProgram = programFolder_ + names_[i];
    if (!platform::IsFile(besideProgram)) continue;
    try {
      return LoadFromFolder(besideProgram);
    } catch (const LibraryNotLoaded& reason) {
      besideReasons[i] = reason.what();
      failures += "\n" + besideProgram + ": " + besideReasons[i];
    }
  }
  for (std::size_t i = 0; i < names_.size(); ++i) {
    try {
      return LoadBySystemSearch(names_[i]);
    } catch (const LibraryNotLoaded& reason) {
      // The system's search finds the file beside the program first: its reason is said once.
      if (reason.what() != besideReasons[i]) failures += "\n" + names_[i] + ": " + reason.what();
    }
  }
  throw std::runtime_error("Não foi possível carregar a biblioteca cliente do Firebird." + failures +
                           platform::ClientLibraryAdvice(failures));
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
