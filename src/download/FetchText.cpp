/*
 * Runs one transfer whose callbacks fill a Body on the stack, then turns libcurl's result and the
 * response code into either the text or a reason for the failure.
 */
#include "download/FetchText.h"

#include "download/CurlEasy.h"

namespace zelvano::download {

namespace {

struct Body {
  std::string text;
  std::size_t maxBytes;
  bool tooLong = false;
  bool connected = false;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto& body = *static_cast<Body*>(target);
  // Checked before appending, so the text never outgrows the limit: with maxBytes 10 and 8 bytes
  // held, a block of 2 fits and one of 3 returns 0, which makes libcurl end the transfer.
  if (body.text.size() + size * count > body.maxBytes) {
    body.tooLong = true;
    return 0;
  }
  body.text.append(data, size * count);
  return size * count;
}

int Connected(void* target, char*, char*, int, int) {
  static_cast<Body*>(target)->connected = true;
  return CURL_PREREQFUNC_OK;
}

}  // namespace

FetchedText FetchText(const std::string& url, std::size_t maxBytes, std::chrono::seconds silenceLimit,
                      std::chrono::seconds timeLimit) {
  CurlEasy curl(url, silenceLimit);
  Body body{{}, maxBytes};
  curl.Set(CURLOPT_TIMEOUT, static_cast<long>(timeLimit.count()));
  curl.Set(CURLOPT_WRITEFUNCTION, &Collect);
  curl.Set(CURLOPT_WRITEDATA, &body);
  curl.Set(CURLOPT_PREREQFUNCTION, &Connected);
  curl.Set(CURLOPT_PREREQDATA, &body);
  const CURLcode result = curl.Perform();
  if (result == CURLE_OK && curl.ResponseCode() == 200) return {{}, std::move(body.text)};
  // Tested before Judge, which is not told that the limit was what stopped the transfer.
  if (body.tooLong && curl.ResponseCode() == 200)
    return {{TransferEnd::Failed, "arquivo maior que " + std::to_string(maxBytes) + " bytes"}, {}};
  return {curl.Judge(result, body.connected, "não chegou em " + std::to_string(timeLimit.count()) + " s"),
          {}};
}

}  // namespace zelvano::download
