#pragma once
// The ".part" file a download is written into before it is moved to its final path. It only
// ever holds bytes of a good response (200, 206, 226), so whatever it holds can be continued.
//
// Beside it, "<name>.part.validator" keeps what identified the version of the file that the
// response which started it came from (its ETag or Last-Modified), so that a continuation can
// ask the server for the rest of that same version only. Both are opened without following
// links.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "download/OwnFile.h"

namespace zelvano::download {

class PartFile {
 public:
  // Opens the file for appending, creating it empty when missing; throws when that fails.
  explicit PartFile(std::filesystem::path path);

  // Bytes the file holds.
  std::int64_t Size() const { return size_; }
  // The version the bytes held belong to; empty when unknown or when the file is empty.
  const std::string& Validator() const { return validator_; }
  // Empties the file and records the version of the response that will be written from its start
  // (none when `validator` is empty).
  void Restart(const std::string& validator);
  // Appends bytes; throws when they cannot be written.
  void Append(const char* data, std::size_t length);
  // Writes out what is buffered and closes the file, so it can be moved.
  void Close();
  // Removes the version record, once the file has been moved into place.
  void ForgetValidator();
  // Removes the closed file and its record: its bytes are not the file's.
  void Discard();

 private:
  void SaveValidator(const std::string& validator);

  std::filesystem::path path_;
  std::filesystem::path validatorPath_;
  std::optional<OwnFile> out_;
  std::int64_t size_ = 0;
  std::string validator_;
};

}  // namespace zelvano::download
