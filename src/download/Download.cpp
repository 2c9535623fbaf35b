#include "download/Download.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "download/CurlEasy.h"
#include "download/HttpTransfer.h"
#include "download/PartFile.h"
#include "platform/Files.h"

namespace zelvano::download {

namespace {

// Room left on the disk after the largest download, for the system and the installers' own work.
constexpr std::int64_t kFreeSpaceMargin = std::int64_t{64} << 20;

// One rename over the earlier file: there is never a moment without a good copy under the name.
// A link standing there is replaced, never followed.
void MoveIntoPlace(const std::filesystem::path& part, const std::filesystem::path& final) {
  std::error_code error;
  std::filesystem::rename(part, final, error);
  if (!error) return;
  std::error_code ignored;
  if (std::filesystem::exists(std::filesystem::symlink_status(final, ignored))) {
    // Windows refuses to replace a program that is still running (one a click before started).
    const bool inUse = error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
                       error == std::errc::device_or_resource_busy || error == std::errc::text_file_busy;
    throw std::runtime_error(
        "Não foi possível excluir o arquivo: " + platform::FromPath(final) +
        (inUse ? "\nO arquivo está em uso: feche o programa aberto por ele e tente de novo." : ""));
  }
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

// The bytes already in ".part" are counted as room: the file they start is the one that grows.
std::int64_t Download::SizeLimit(std::int64_t partSize) const {
  std::error_code error;
  const auto folder = platform::ToPath(FinalPath()).parent_path();
  const auto space = std::filesystem::space(folder.empty() ? "." : folder, error);
  if (error) return MaxFileSize;
  return std::min(MaxFileSize, partSize + static_cast<std::int64_t>(space.available) - kFreeSpaceMargin);
}

TransferResult Download::StartDownload() {
  const auto finalPath = platform::ToPath(FinalPath());
  auto partPath = finalPath;
  partPath += ".part";

  if (cancelled_) return {TransferEnd::Failed, kCancelledByOperator};
  // Opened before connecting: a failed connection leaves an (empty) ".part" behind.
  PartFile part(partPath);
  CurlEasy curl(DownloadUrl, ReadTimeout);
  curl.StopWhen(cancelled_);
  curl.Set(CURLOPT_LOW_SPEED_LIMIT, MinimumSpeed);
  curl.Set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(SlowWindow.count()));
  HttpTransfer transfer(curl, part, SizeLimit(part.Size()), OnHookStatus, OnHookMonitor);
  TransferResult result = transfer.Receive("transferência abaixo de " + std::to_string(MinimumSpeed) +
                                           " bytes/s por " + std::to_string(SlowWindow.count()) + " s");
  part.Close();
  if (result.end == TransferEnd::Complete) {
    const text::Refusal rejection = OnVerify ? OnVerify(platform::FromPath(partPath)) : text::Refusal();
    if (rejection) {
      part.Discard();
      result = {TransferEnd::Refused, rejection.Why()};
    } else {
      MoveIntoPlace(partPath, finalPath);
      part.ForgetValidator();
    }
  }
  if (transfer.Connected() && OnHookStatus)
    OnHookStatus(THookSocketReason::HR_SocketClose, transfer.BytesToDownload(), transfer.BytesDownloaded());
  return result;
}

}  // namespace zelvano::download
