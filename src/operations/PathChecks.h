#pragma once
// What stands under a path, as the operations ask it: an error reading it counts as nothing there.

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Files.h"

namespace zelvano {

inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(platform::ToPath(path), error);
}

inline bool FolderExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(platform::ToPath(path), error);
}

}  // namespace zelvano
