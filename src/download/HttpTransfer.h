#pragma once
// One resumable HTTP transfer of the download component into its ".part" file: builds the request
// (a range request, conditional on the version, when the file already holds bytes), decides at
// the first bytes of the body whether the response may be kept, holds it to the size limit, and
// reports the status and the progress (download/DownloadEvents.h).

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "download/CurlEasy.h"
#include "download/DownloadEvents.h"
#include "download/PartFile.h"
#include "download/ResponseHeaders.h"
#include "download/TransferResult.h"
#include "text/Refusal.h"

namespace zelvano::download {

class HttpTransfer {
 public:
  // `sizeLimit`: the most bytes the whole file may have, announced or not.
  HttpTransfer(CurlEasy& curl, PartFile& part, std::int64_t sizeLimit, const HookStatus& status,
               const HookMonitor& monitor);

  // Runs the transfer. Complete when a good response (200, 206 or 226) arrived whole; otherwise
  // why not, `slow` being the reason when libcurl ended it for its low speed. Raises only what
  // the ".part" file or a hook raised.
  TransferResult Receive(const std::string& slow);

  bool Connected() const { return connected_; }
  // -1 while the size of the file is unknown.
  std::int64_t BytesToDownload() const { return total_; }
  std::int64_t BytesDownloaded() const { return part_.Size(); }

 private:
  static int OnConnected(void* self, char*, char*, int, int);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

  void ReportConnect();
  void BeginResponse();
  void Reject(std::string reason);
  bool Store(const char* data, std::size_t length);
  void AskForTheRest();
  bool ArrivedWhole() const;
  std::string TooLarge() const;

  CurlEasy& curl_;
  PartFile& part_;
  const std::int64_t sizeLimit_;
  const HookStatus& status_;
  const HookMonitor& monitor_;

  struct FreeList {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, FreeList> requestHeaders_;
  std::string range_;        // the range asked for, empty when the whole file was
  ResponseHeaders headers_;  // of the response being received

  std::exception_ptr failure_;
  text::Refusal rejection_;  // of the response, refused or cut off
  bool connected_ = false;
  bool begun_ = false;
  bool kept_ = false;
  std::optional<ContentRange> keptRange_;  // of the kept response, when it was a 206
  std::int64_t announced_ = -1;            // Content-Length of the kept response, -1 when not announced
  std::int64_t startSize_ = 0;             // bytes the ".part" held when the kept response began
  std::int64_t total_ = -1;
};

}  // namespace zelvano::download
