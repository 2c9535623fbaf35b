#include "download/CurlEasy.h"

#include <stdexcept>

namespace zelvano {

namespace {

// libcurl's global set-up, done once, before the first handle.
struct CurlGlobal {
  CurlGlobal() {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      throw std::runtime_error("Não foi possível iniciar a biblioteca de transferência (libcurl)");
  }
  ~CurlGlobal() { curl_global_cleanup(); }
};

constexpr long kMaxRedirects = 10;

}  // namespace

CurlEasy::CurlEasy(const std::string& url, std::chrono::seconds silenceLimit) {
  static const CurlGlobal global;
  handle_.reset(curl_easy_init());
  if (!handle_) throw std::runtime_error("Não foi possível criar a conexão de download (libcurl)");

  Set(CURLOPT_URL, url.c_str());
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_USERAGENT, "Zelvano3/1.0");
  // The environment's proxy variables are ignored on purpose: downloads go straight to the server.
  Set(CURLOPT_PROXY, "");
  Set(CURLOPT_NOPROXY, "*");
  Set(CURLOPT_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_FOLLOWLOCATION, 1L);
  Set(CURLOPT_MAXREDIRS, kMaxRedirects);
  const long seconds = static_cast<long>(silenceLimit.count());
  Set(CURLOPT_CONNECTTIMEOUT, seconds);
  // Less than one byte per second for the whole limit ends the transfer: no read waits longer.
  Set(CURLOPT_LOW_SPEED_LIMIT, 1L);
  Set(CURLOPT_LOW_SPEED_TIME, seconds);
}

CURLcode CurlEasy::Perform() { return curl_easy_perform(handle_.get()); }

long CurlEasy::ResponseCode() const {
  long code = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
  return code;
}

}  // namespace zelvano
