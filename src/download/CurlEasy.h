#pragma once
// One libcurl transfer handle, set up the way every download of the program needs it: no proxy
// whatever the environment says, only http and https (redirects included, at most 10), and a
// bound on how long the server may stay silent: a transfer that receives no byte for that long
// is ended.

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "download/TransferResult.h"

namespace zelvano::download {

class CurlEasy {
 public:
  CurlEasy(const std::string& url, std::chrono::seconds silenceLimit);
  CurlEasy(const CurlEasy&) = delete;
  CurlEasy& operator=(const CurlEasy&) = delete;

  // `cancelled`, set from any thread, ends the transfer at the next progress call (about once a
  // second when nothing arrives); it must outlive the handle.
  void StopWhen(const std::atomic<bool>& cancelled) { cancelled_ = &cancelled; }

  // Runs the transfer; the result is libcurl's code, never an exception.
  CURLcode Perform();
  // The status of the last response received (0 when none arrived).
  long ResponseCode() const;
  // The size the last response announced for its body; -1 when it announced none.
  std::int64_t ContentLength() const;
  // Why a transfer that ended with `result` brought no file: the server could not be reached,
  // responded with an error status, stayed silent, or libcurl's own reason. `timedOut` tells what
  // a CURLE_OPERATION_TIMEDOUT after connecting meant for the caller's limits.
  TransferResult Judge(CURLcode result, bool connected, const std::string& timedOut) const;

  // Raises when libcurl refuses the option: an older library that does not know it would
  // otherwise run the transfer without the limit it sets.
  template <typename T>
  void Set(CURLoption option, T value) {
    const CURLcode result = curl_easy_setopt(handle_.get(), option, value);
    if (result != CURLE_OK) RaiseRefused(option, result);
  }

 private:
  [[noreturn]] static void RaiseRefused(CURLoption option, CURLcode result);
  static int OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);

  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, Cleanup> handle_;
  std::chrono::seconds silenceLimit_;
  std::chrono::steady_clock::time_point lastByte_;
  curl_off_t received_ = 0;
  const std::atomic<bool>* cancelled_ = nullptr;
  bool silent_ = false;  // the transfer was ended for its silence
};

}  // namespace zelvano::download
