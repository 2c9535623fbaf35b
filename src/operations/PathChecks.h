#pragma once
// What stands under a path, as the operations ask it: an error reading it counts as nothing there;
// and the removal of a file the operations made.

#include <filesystem>
#include <string>
#include <system_error>

#include "operations/Console.h"
#include "operations/StageLine.h"
#include "platform/Files.h"
#include "text/Refusal.h"

namespace zelvano::operations {

inline bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(platform::ToPath(path), error);
}

inline bool FolderExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(platform::ToPath(path), error);
}

// The file `path` leads to once the links at its end are followed (a relative target from the
// link's own folder), whether it exists or not: a database under a link lives there, and the
// server creates one there through a link that leads nowhere. The path itself when it is no link.
inline std::string FileBehindLinks(const std::string& path) {
  std::filesystem::path file = platform::ToPath(path);
  std::error_code error;
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(file, error); ++hop) {
    const auto target = std::filesystem::read_symlink(file, error);
    if (error) break;
    file = (file.parent_path() / target).lexically_normal();
  }
  return platform::FromPath(file);
}

// Removes the file at `path`; nothing refused once it is gone, also when it was never there.
inline text::Refusal RemoveFile(const std::string& path) {
  std::error_code error;
  std::filesystem::remove(platform::ToPath(path), error);
  return error ? text::Refusal(platform::ErrorCodeText(error)) : text::Refusal();
}

// A file an operation leaves behind on its way out needs no answer: one that stays is said in the log.
inline void RemoveLeftover(Console& console, const std::string& path) {
  if (const text::Refusal refusal = RemoveFile(path))
    console.AppendLine(Stage("Não foi possível remover " + path + ": " + refusal.Why()));
}

}  // namespace zelvano::operations
