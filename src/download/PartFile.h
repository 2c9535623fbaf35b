#pragma once
// The ".part" file a download is written into before it is moved to its final path. It only
// ever holds bytes of a good answer (200, 206, 226), so whatever it holds can be continued.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelvano {

class PartFile {
 public:
  // Opens the file for appending, creating it empty when missing; throws when that fails.
  explicit PartFile(std::filesystem::path path);

  // Bytes the file holds.
  std::int64_t Size() const { return size_; }
  // Empties the file: the answer will be written from its start.
  void Restart();
  // Appends bytes; throws when they cannot be written.
  void Append(const char* data, std::size_t length);
  // Writes out what is buffered and closes the file, so it can be moved.
  void Close();

 private:
  void Open(std::ios::openmode mode);

  std::filesystem::path path_;
  std::ofstream out_;
  std::int64_t size_ = 0;
};

}  // namespace zelvano
