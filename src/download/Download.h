#pragma once
// The download component: fetches one file over HTTP(S) into a folder, reporting progress.
//
// The file is written under its final path plus ".part" and moved into place only when the
// answer (200, 206 or 226) arrived whole; a 206 only when its range ran to the end of the
// file. A ".part" left by an earlier attempt is continued with a range request, conditional
// (If-Range) on the file being the version it began with. An HTTP error status or a failed
// connection raises nothing and leaves the final file as it was; only file-system failures
// raise.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zelvano {

enum class THookSocketReason { HR_Connect, HR_ReadCount, HR_SocketClose };

class Download {
 public:
  using HookStatus = std::function<void(THookSocketReason reason, std::int64_t bytesToDownload,
                                        std::int64_t bytesDownloaded)>;
  using HookMonitor = std::function<void(std::int64_t bytesToDownload, std::int64_t bytesDownloaded)>;

  // The name the file is saved under; the URL's last part and any name the server proposes
  // play no part.
  std::string DownloadNomeArq;
  std::string DownloadUrl;
  // Folder the file is saved in (a separator is put before the name when it lacks one).
  std::string DownloadDest;

  // HR_Connect when a connection attempt ends (also a failed one); HR_ReadCount once, at the
  // first bytes of the body, with the bytes already in ".part" plus the announced size and the
  // bytes already in ".part"; HR_SocketClose after the transfer, once the file is in place.
  HookStatus OnHookStatus;
  // After every read of at most 10000 bytes: the total and the bytes received so far, counted
  // from those already in ".part".
  HookMonitor OnHookMonitor;

  // The longest the server may stay silent, while connecting or during the transfer.
  std::chrono::seconds ReadTimeout{90};

  // Performs the whole transfer on the calling thread; the hooks are called from inside it.
  void StartDownload();

  // DownloadDest followed by DownloadNomeArq.
  std::string FinalPath() const;
};

}  // namespace zelvano
