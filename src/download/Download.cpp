#include "download/Download.h"

#include <filesystem>
#include <stdexcept>

#include "download/CurlEasy.h"
#include "download/HttpAnswer.h"
#include "download/PartFile.h"
#include "platform/Platform.h"

namespace zelvano {

namespace {

void MoveIntoPlace(const std::filesystem::path& part, const std::filesystem::path& final) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(final, error))) {
    if (!std::filesystem::remove(final, error) || error)
      throw std::runtime_error("Não foi possível excluir o arquivo: " + platform::FromPath(final));
  }
  std::filesystem::rename(part, final, error);
  if (error)
    throw std::runtime_error("Não foi possível renomear o arquivo: " + platform::FromPath(part) + " para " +
                             platform::FromPath(final));
}

}  // namespace

std::string Download::FinalPath() const {
  const bool hasSeparator =
      !DownloadDest.empty() && (DownloadDest.back() == '/' || DownloadDest.back() == '\\');
  return DownloadDest + (hasSeparator || DownloadDest.empty() ? "" : platform::PathSeparator()) +
         DownloadNomeArq;
}

void Download::StartDownload() {
  const auto finalPath = platform::ToPath(FinalPath());
  auto partPath = finalPath;
  partPath += ".part";

  // Opened before connecting: a failed connection leaves an (empty) ".part" behind.
  PartFile part(partPath);
  CurlEasy curl(DownloadUrl, ReadTimeout);
  HttpAnswer answer(curl, part, OnHookStatus, OnHookMonitor);
  const bool complete = answer.Receive();
  part.Close();
  if (complete) {
    MoveIntoPlace(partPath, finalPath);
    part.ForgetValidator();
  }
  if (answer.Connected() && OnHookStatus)
    OnHookStatus(THookSocketReason::HR_SocketClose, answer.BytesToDownload(), answer.BytesDownloaded());
}

}  // namespace zelvano
