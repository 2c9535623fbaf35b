#include "download/PartFile.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/Platform.h"

namespace zelvano {

namespace {

// What the system said about the last file operation, for the message.
std::string Reason() { return errno != 0 ? std::generic_category().message(errno) : "motivo desconhecido"; }

}  // namespace

PartFile::PartFile(std::filesystem::path path) : path_(std::move(path)) {
  Open(std::ios::binary | std::ios::app);
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  size_ = error ? 0 : static_cast<std::int64_t>(size);
}

void PartFile::Open(std::ios::openmode mode) {
  errno = 0;
  out_.open(path_, mode);
  if (!out_)
    throw std::runtime_error("Não foi possível criar o arquivo: " + platform::FromPath(path_) + " (" +
                             Reason() + ")");
}

void PartFile::Restart() {
  out_.close();
  Open(std::ios::binary | std::ios::trunc);
  size_ = 0;
}

void PartFile::Append(const char* data, std::size_t length) {
  errno = 0;
  out_.write(data, static_cast<std::streamsize>(length));
  if (!out_)
    throw std::runtime_error("Não foi possível gravar o arquivo: " + platform::FromPath(path_) + " (" +
                             Reason() + ")");
  size_ += static_cast<std::int64_t>(length);
}

void PartFile::Close() {
  if (!out_.is_open()) return;
  errno = 0;
  out_.close();
  if (!out_)
    throw std::runtime_error("Não foi possível gravar o arquivo: " + platform::FromPath(path_) + " (" +
                             Reason() + ")");
}

}  // namespace zelvano
