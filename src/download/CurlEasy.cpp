/*
 * Runs one HTTP transfer on a libcurl easy handle and turns an unsuccessful end into a message for
 * the user. The constructor sets the common options, and a caller adds its own through Set before
 * Perform. Perform blocks while libcurl calls OnProgress, which records silence and can abort.
 * Judge then reads those flags and the response status, so it has meaning only after Perform.
 */
#include "download/CurlEasy.h"

#include <stdexcept>

namespace zelvano::download {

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

CurlEasy::CurlEasy(const std::string& url, std::chrono::seconds silenceLimit) : silenceLimit_(silenceLimit) {
  // Initialised by the first construction, even when threads race for it. If the set-up throws,
  // the static stays uninitialised and the next CurlEasy tries again.
  static const CurlGlobal kLibcurlSetUp;
  handle_.reset(curl_easy_init());
  if (!handle_) throw std::runtime_error("Não foi possível criar a conexão de download (libcurl)");

  Set(CURLOPT_URL, url.c_str());
  // Keeps libcurl from using signals for its timeouts, which is unsafe in a program with several
  // threads.
  Set(CURLOPT_NOSIGNAL, 1L);
  Set(CURLOPT_USERAGENT, "Zelvano3/1.0");
  // The environment's proxy variables are ignored on purpose: downloads go straight to the server.
  Set(CURLOPT_PROXY, "");
  Set(CURLOPT_NOPROXY, "*");
  Set(CURLOPT_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Set(CURLOPT_BUFFERSIZE, 100L * 1024);
  Set(CURLOPT_FOLLOWLOCATION, 1L);
  Set(CURLOPT_MAXREDIRS, kMaxRedirects);
  // A limit of 0 would select libcurl's default of 300 s here, not an immediate end.
  Set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(silenceLimit.count()));
  // libcurl's own low-speed check averages over a few seconds, so a stall after a fast start
  // would outlast the limit; the progress callback, called about once a second even when
  // nothing arrives, measures the silence itself.
  Set(CURLOPT_NOPROGRESS, 0L);
  Set(CURLOPT_XFERINFOFUNCTION, &CurlEasy::OnProgress);
  // The handle keeps this address, so the object must stay where it was built.
  Set(CURLOPT_XFERINFODATA, this);
}

CURLcode CurlEasy::Perform() {
  // The clock starts before connecting, so time without a body byte counts from here.
  lastByte_ = std::chrono::steady_clock::now();
  received_ = 0;
  silent_ = false;
  return curl_easy_perform(handle_.get());
}

void CurlEasy::RaiseRefused(CURLoption option, CURLcode result) {
  const curl_easyoption* known = curl_easy_option_by_id(option);
  const std::string name = known ? std::string("CURLOPT_") + known->name : std::to_string(option);
  throw std::runtime_error("A biblioteca de transferência (libcurl " +
                           std::string(curl_version_info(CURLVERSION_NOW)->version) + ") recusou a opção " +
                           name + ": " + curl_easy_strerror(result));
}

// A nonzero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. With a limit of
// 90 s and the last byte at 10 s, a call at 100 s goes on and one at 101 s aborts.
int CurlEasy::OnProgress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto& curl = *static_cast<CurlEasy*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (received != curl.received_) {
    curl.received_ = received;
    curl.lastByte_ = now;
  }
  curl.silent_ = now - curl.lastByte_ > curl.silenceLimit_;
  return curl.silent_ || (curl.cancelled_ && curl.cancelled_->load()) ? 1 : 0;
}

long CurlEasy::ResponseCode() const {
  long code = 0;
  curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &code);
  return code;
}

std::int64_t CurlEasy::ContentLength() const {
  curl_off_t length = -1;
  curl_easy_getinfo(handle_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}

// The order decides the message: silence and cancellation both end with the same libcurl code, so
// the flags are tested before it. A status of 400 or more wins over both. CURLE_OK reaches the
// last line, for a response the caller did not accept.
TransferResult CurlEasy::Judge(CURLcode result, bool connected, const std::string& timedOut) const {
  const std::string library = curl_easy_strerror(result);
  if (!connected || result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST)
    return {TransferEnd::Unreachable, "não foi possível conectar ao servidor de download (" + library + ")"};
  const long code = ResponseCode();
  if (code >= 400)
    return {TransferEnd::ErrorStatus, "o servidor respondeu com o status " + std::to_string(code)};
  if (cancelled_ && cancelled_->load()) return {TransferEnd::Failed, kCancelledByOperator};
  if (silent_)
    return {TransferEnd::Failed,
            "o servidor ficou " + std::to_string(silenceLimit_.count()) + " s sem enviar dados"};
  if (result == CURLE_OPERATION_TIMEDOUT) return {TransferEnd::Failed, timedOut};
  if (result != CURLE_OK) return {TransferEnd::Failed, "a transferência falhou (" + library + ")"};
  return {TransferEnd::Failed, "resposta inesperada do servidor (status " + std::to_string(code) + ")"};
}

}  // namespace zelvano::download
