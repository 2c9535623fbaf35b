#pragma once
// The download component: fetches one file over HTTP(S) into a folder, reporting progress.
//
// The file is written under its final path plus ".part" and takes the final name only when the
// response (200, 206 or 226) arrived whole (a 206 only when its range ran to the end of the file)
// and, when a verifier is set, the file passed it; a file that fails is removed, and the file
// already under the final name stays as it was. A ".part" left by an earlier attempt is
// continued with a range request, conditional (If-Range) on the file being the version it began
// with. Every wait is bounded: the connection and each silence by ReadTimeout, the transfer by
// a minimum average speed, the file by a size limit. Transfer failures raise nothing: the result
// says how the download ended; only file-system failures and the hooks raise.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "download/DownloadEvents.h"
#include "download/TransferResult.h"
#include "text/Refusal.h"

namespace zelvano::download {

class Download {
 public:
  // Checks the whole downloaded file (its path) before it takes the final name: a rejection keeps
  // it from it.
  using Verifier = std::function<text::Refusal(const std::string& path)>;

  // The name the file is saved under; the URL's last part and any name the server proposes
  // play no part.
  std::string DownloadNomeArq;
  std::string DownloadUrl;
  // Folder the file is saved in (a separator is put before the name when it lacks one).
  std::string DownloadDest;

  // The reports of download/DownloadEvents.h; either may be left empty.
  HookStatus OnHookStatus;
  HookMonitor OnHookMonitor;
  // No verifier: a file that arrived whole takes the final name as it is.
  Verifier OnVerify;

  // The longest the server may stay silent, while connecting or during the transfer.
  std::chrono::seconds ReadTimeout{90};
  // A transfer slower than MinimumSpeed bytes per second on average over SlowWindow is ended,
  // keeping its ".part".
  long MinimumSpeed = 1024;
  std::chrono::seconds SlowWindow{90};
  // The largest file accepted; the free space of the folder, less a margin, may lower it.
  std::int64_t MaxFileSize = std::int64_t{1} << 30;

  // Performs the whole transfer on the calling thread; the hooks and the verifier are called
  // from inside it.
  TransferResult StartDownload();
  // From any thread: the running transfer, or the next one, ends at once as Failed, keeping its
  // ".part" and replacing nothing, until ResetCancel.
  void Cancel() { cancelled_ = true; }
  void ResetCancel() { cancelled_ = false; }

  // DownloadDest followed by DownloadNomeArq.
  std::string FinalPath() const;

 private:
  std::int64_t SizeLimit(std::int64_t partSize) const;

  std::atomic<bool> cancelled_{false};
};

}  // namespace zelvano::download
