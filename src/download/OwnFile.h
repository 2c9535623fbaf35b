#pragma once
// The files the download layer writes beside a download (the ".part", its version record, the
// kept signature), opened without following links, and the small ones it reads back.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zelvano::download {

class OwnFile {
 public:
  // Opens `path` for writing (emptied when `truncate`, appended to otherwise), creating it when
  // missing; throws when the file cannot be opened or is a link or not a regular file.
  OwnFile(const std::filesystem::path& path, bool truncate);

  // Throw with the path and the system's reason when the bytes cannot be written.
  void Write(const char* data, std::size_t length);
  // Writes out what is buffered, down to the disk, and closes the file; nothing happens on a
  // closed file.
  void Close();

 private:
  [[noreturn]] void RaiseWriteFailure() const;

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::filesystem::path path_;
  std::unique_ptr<std::FILE, Closer> file_;
};

// Writes `text` as the whole content of `path`, through OwnFile.
void WriteOwnFile(const std::filesystem::path& path, const std::string& text);

// The whole content of a regular file of at most `maxBytes`; nullopt when it is missing, a link,
// not a regular file (a FIFO would block the read) or longer.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace zelvano::download
