#include "download/PartFile.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "platform/Platform.h"

namespace zelvano {

namespace {

// A validator is a short header value; anything longer is not one of ours.
constexpr std::size_t kMaxValidatorFile = 1024;

// What the system said about the last file operation, for the message.
std::string Reason() { return errno != 0 ? std::generic_category().message(errno) : "motivo desconhecido"; }

std::string ReadSmallFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string text(kMaxValidatorFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text.size() > kMaxValidatorFile ? "" : text;
}

}  // namespace

PartFile::PartFile(std::filesystem::path path) : path_(std::move(path)) {
  validatorPath_ = path_;
  validatorPath_ += ".validator";
  Open(std::ios::binary | std::ios::app);
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  size_ = error ? 0 : static_cast<std::int64_t>(size);
  if (size_ > 0) validator_ = ReadSmallFile(validatorPath_);
}

void PartFile::Open(std::ios::openmode mode) {
  errno = 0;
  out_.open(path_, mode);
  if (!out_)
    throw std::runtime_error("Não foi possível criar o arquivo: " + platform::FromPath(path_) + " (" +
                             Reason() + ")");
}

// The file is emptied before the record changes: cut off in between, an empty file with an
// old record is harmless, while old bytes under a new record would be continued wrongly.
void PartFile::Restart(const std::string& validator) {
  out_.close();
  Open(std::ios::binary | std::ios::trunc);
  size_ = 0;
  SaveValidator(validator);
}

void PartFile::SaveValidator(const std::string& validator) {
  validator_.clear();
  if (validator.empty()) {
    std::error_code error;
    std::filesystem::remove(validatorPath_, error);
    if (error)
      throw std::runtime_error("Não foi possível excluir o arquivo: " + platform::FromPath(validatorPath_));
    return;
  }
  errno = 0;
  std::ofstream record(validatorPath_, std::ios::binary | std::ios::trunc);
  record << validator;
  record.close();
  if (!record)
    throw std::runtime_error("Não foi possível gravar o arquivo: " + platform::FromPath(validatorPath_) +
                             " (" + Reason() + ")");
  validator_ = validator;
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

// A record left behind does no harm: the next ".part" starts empty, and its first answer
// replaces the record.
void PartFile::ForgetValidator() {
  std::error_code error;
  std::filesystem::remove(validatorPath_, error);
  validator_.clear();
}

}  // namespace zelvano
