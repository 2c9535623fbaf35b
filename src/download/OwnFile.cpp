/*
 * Writes files through a stdio handle and turns failures into exceptions naming the path. Write
 * may leave bytes in the stream's buffer, so callers need Close to learn whether they reached the
 * disk; the destructor's close ignores errors. ReadSmallFile answers nullopt instead of throwing.
 */
#include "download/OwnFile.h"

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "platform/Files.h"

namespace zelvano::download {

OwnFile::OwnFile(const std::filesystem::path& path, bool truncate) : path_(path) {
  std::string reason;
  file_.reset(platform::OpenForWritingNoFollow(platform::FromPath(path_), truncate, reason));
  if (!file_)
    throw std::runtime_error("Não foi possível criar o arquivo: " + platform::FromPath(path_) + " (" +
                             reason + ")");
}

void OwnFile::Write(const char* data, std::size_t length) {
  // Cleared so that RaiseWriteFailure cannot report an error left by an earlier call.
  errno = 0;
  if (std::fwrite(data, 1, length, file_.get()) != length) RaiseWriteFailure();
}

void OwnFile::Close() {
  if (!file_) return;
  errno = 0;
  const bool written = platform::SyncToDisk(file_.get()) && !std::ferror(file_.get());
  // release() empties file_, so the handle is closed once even after a failed sync.
  const bool closed = std::fclose(file_.release()) == 0;
  if (!written || !closed) RaiseWriteFailure();
}

void OwnFile::RaiseWriteFailure() const {
  const std::string reason = errno != 0 ? std::generic_category().message(errno) : "motivo desconhecido";
  throw std::runtime_error("Não foi possível gravar o arquivo: " + platform::FromPath(path_) + " (" + reason +
                           ")");
}

void WriteOwnFile(const std::filesystem::path& path, const std::string& text) {
  OwnFile file(path, true);
  file.Write(text.data(), text.size());
  file.Close();
}

std::optional<std::string> ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  // One byte beyond the limit exposes a longer file: with maxBytes 1024, reading 1025 bytes means
  // nullopt.
  std::string text(maxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (in.bad() || text.size() > maxBytes) return std::nullopt;
  return text;
}

}  // namespace zelvano::download
