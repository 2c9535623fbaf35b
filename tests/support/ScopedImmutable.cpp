#include "support/ScopedImmutable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace zelvano::test {

namespace {

// Whether the system still lets the file be written, or the folder take a new file: where chattr
// answers without effect (under Wine it is reached through cmd), nothing was made immutable.
bool StillWritable(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    const auto probe = std::filesystem::path(path) / "zelvano-probe";
    const bool created = std::ofstream(probe).is_open();
    std::filesystem::remove(probe, error);
    return created;
  }
  return std::ofstream(path, std::ios::app).is_open();
}

}  // namespace

ScopedImmutable::ScopedImmutable(std::string path) : path_(std::move(path)) {
  if (std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) != 0) return;
  made_ = !StillWritable(path_);
  if (!made_ && std::system(("chattr -i '" + path_ + "' 2>/dev/null").c_str()) != 0) {
    // Nothing was made, so nothing is left to undo.
  }
}

ScopedImmutable::~ScopedImmutable() {
  if (made_ && std::system(("chattr -i '" + path_ + "'").c_str()) != 0)
    ADD_FAILURE() << "still immutable: " << path_;
}

}  // namespace zelvano::test
