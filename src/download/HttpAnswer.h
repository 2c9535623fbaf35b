#pragma once
// One transfer of the download component into its ".part" file: continues what the file holds
// with a range request, decides at the first bytes of the body whether the answer may be kept,
// and reports the progress.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>

#include "download/AnswerHeaders.h"
#include "download/CurlEasy.h"
#include "download/Download.h"
#include "download/PartFile.h"

namespace zelvano {

class HttpAnswer {
 public:
  HttpAnswer(CurlEasy& curl, PartFile& part, const Download::HookStatus& status,
             const Download::HookMonitor& monitor);

  // Runs the transfer. True when a good answer (200, 206 or 226) arrived whole. Raises only
  // what the ".part" file or a hook raised.
  bool Receive();

  bool Connected() const { return connected_; }
  std::int64_t BytesToDownload() const { return total_; }
  std::int64_t BytesDownloaded() const { return part_.Size(); }

 private:
  static int OnConnected(void* self, char*, char*, int, int);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

  void ReportConnect();
  void BeginAnswer();
  void Store(const char* data, std::size_t length);
  void AskForTheRest();
  bool ArrivedWhole() const;

  CurlEasy& curl_;
  PartFile& part_;
  const Download::HookStatus& status_;
  const Download::HookMonitor& monitor_;

  struct FreeList {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  std::unique_ptr<curl_slist, FreeList> requestHeaders_;
  std::string range_;
  AnswerHeaders headers_;  // of the answer being received

  std::exception_ptr failure_;
  bool connected_ = false;
  bool begun_ = false;
  bool kept_ = false;
  std::optional<ContentRange> keptRange_;  // of the kept answer, when it was a 206
  std::int64_t announced_ = -1;            // Content-Length of the kept answer, -1 when not announced
  std::int64_t startSize_ = 0;             // bytes the ".part" held when the kept answer began
  std::int64_t total_ = 0;
};

}  // namespace zelvano
