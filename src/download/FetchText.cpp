#include "download/FetchText.h"

#include "download/CurlEasy.h"

namespace zelvano {

namespace {

struct Body {
  std::string text;
  std::size_t maxBytes;
};

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  auto& body = *static_cast<Body*>(target);
  if (body.text.size() + size * count > body.maxBytes) return 0;
  body.text.append(data, size * count);
  return size * count;
}

}  // namespace

std::optional<std::string> FetchText(const std::string& url, std::size_t maxBytes,
                                     std::chrono::seconds silenceLimit) {
  CurlEasy curl(url, silenceLimit);
  Body body{{}, maxBytes};
  curl.Set(CURLOPT_WRITEFUNCTION, &Collect);
  curl.Set(CURLOPT_WRITEDATA, &body);
  if (curl.Perform() != CURLE_OK || curl.ResponseCode() != 200) return std::nullopt;
  return body.text;
}

}  // namespace zelvano
