#include "download/PartFile.h"

#include <stdexcept>
#include <system_error>

#include "platform/Files.h"

namespace zelvano::download {

namespace {

// A validator is a short header value; anything longer is not one of ours.
constexpr std::size_t kMaxValidatorFile = 1024;

}  // namespace

PartFile::PartFile(std::filesystem::path path) : path_(std::move(path)) {
  validatorPath_ = path_;
  validatorPath_ += ".validator";
  out_.emplace(path_, false);
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  size_ = error ? 0 : static_cast<std::int64_t>(size);
  if (size_ > 0) validator_ = ReadSmallFile(validatorPath_, kMaxValidatorFile).value_or("");
}

// The file is emptied before the record changes: cut off in between, an empty file with an
// old record is harmless, while old bytes under a new record would be continued wrongly.
void PartFile::Restart(const std::string& validator) {
  out_.reset();
  out_.emplace(path_, true);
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
  WriteOwnFile(validatorPath_, validator);
  validator_ = validator;
}

void PartFile::Append(const char* data, std::size_t length) {
  out_->Write(data, length);
  size_ += static_cast<std::int64_t>(length);
}

void PartFile::Close() {
  if (out_) out_->Close();
}

// A record left behind does no harm: the next ".part" starts empty, and its first response
// replaces the record.
void PartFile::ForgetValidator() {
  std::error_code error;
  std::filesystem::remove(validatorPath_, error);
  validator_.clear();
}

void PartFile::Discard() {
  std::error_code error;
  std::filesystem::remove(path_, error);
  if (error) throw std::runtime_error("Não foi possível excluir o arquivo: " + platform::FromPath(path_));
  ForgetValidator();
  size_ = 0;
}

}  // namespace zelvano::download
