/*
 * Gives a test a folder of its own for as long as the object lives: the constructor claims a
 * random name, Write and Read exchange whole files as raw bytes, and the destructor removes the
 * tree. Names pass between strings and paths through the platform functions.
 */
#include "support/TempFolder.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/Files.h"

namespace zelvano::test {

TempFolder::TempFolder() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zelvano-test-" + std::to_string(random()));
    // Returns false where the folder already exists, so a taken name leads to another draw instead
    // of a folder shared with another run.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not create a temporary folder");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Gives the owner's rights back first, since a test that took them away would block the removal.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::WithSeparator() const {
  return platform::FromPath(path_) + platform::PathSeparator();
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const auto file = path_ / platform::ToPath(name);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + file.string());
  return platform::FromPath(file);
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(path_ / platform::ToPath(name), std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + name);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace zelvano::test
