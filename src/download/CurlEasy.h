#pragma once
// One libcurl transfer handle, set up the way every download of the program needs it: no proxy
// whatever the environment says, only http and https (redirects included, at most 10), and a
// bound on how long the server may stay silent.

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>

namespace zelvano {

class CurlEasy {
 public:
  CurlEasy(const std::string& url, std::chrono::seconds silenceLimit);

  CURL* get() const { return handle_.get(); }

  // Runs the transfer; the result is libcurl's code, never an exception.
  CURLcode Perform();
  // The status of the last answer received (0 when none arrived).
  long ResponseCode() const;

  template <typename T>
  void Set(CURLoption option, T value) {
    curl_easy_setopt(handle_.get(), option, value);
  }

 private:
  struct Cleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, Cleanup> handle_;
};

}  // namespace zelvano
