#include "download/HttpAnswer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zelvano {

namespace {

// Progress is reported after every piece of at most this many bytes.
constexpr std::size_t kReadSize = 10000;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// The first byte of "Content-Range: bytes FIRST-LAST/SIZE", or -1.
std::int64_t RangeStart(std::string_view value) {
  const auto bytes = value.find("bytes");
  if (bytes == std::string_view::npos) return -1;
  std::size_t at = bytes + 5;
  while (at < value.size() && value[at] == ' ') ++at;
  std::int64_t first = 0;
  const std::size_t digits = at;
  for (; at < value.size() && std::isdigit(static_cast<unsigned char>(value[at])); ++at)
    first = first * 10 + (value[at] - '0');
  return at > digits && at < value.size() && value[at] == '-' ? first : -1;
}

}  // namespace

HttpAnswer::HttpAnswer(CurlEasy& curl, PartFile& part, const Download::HookStatus& status,
                       const Download::HookMonitor& monitor)
    : curl_(curl), part_(part), status_(status), monitor_(monitor) {}

bool HttpAnswer::Receive() {
  const std::string range = std::to_string(part_.Size()) + "-";
  // A plain range header, not libcurl's resume: a server that answers with the whole file
  // (200) must not make the transfer fail.
  if (part_.Size() > 0) curl_.Set(CURLOPT_RANGE, range.c_str());
  curl_.Set(CURLOPT_PREREQFUNCTION, &HttpAnswer::OnConnected);
  curl_.Set(CURLOPT_PREREQDATA, this);
  curl_.Set(CURLOPT_HEADERFUNCTION, &HttpAnswer::OnHeader);
  curl_.Set(CURLOPT_HEADERDATA, this);
  curl_.Set(CURLOPT_WRITEFUNCTION, &HttpAnswer::OnBody);
  curl_.Set(CURLOPT_WRITEDATA, this);

  const CURLcode result = curl_.Perform();
  if (failure_) std::rethrow_exception(failure_);
  // A failed connection ends its attempt too.
  if (!connected_) ReportConnect();
  // An answer without body (or one refused while following it) is judged here.
  if (!begun_ && curl_.ResponseCode() != 0) BeginAnswer();
  return result == CURLE_OK && kept_ && ArrivedWhole();
}

bool HttpAnswer::ArrivedWhole() const { return announced_ < 0 || part_.Size() - startSize_ == announced_; }

void HttpAnswer::ReportConnect() {
  if (status_) status_(THookSocketReason::HR_Connect, 0, 0);
}

// Only a good answer reaches the ".part": 200 and 226 from its start, 206 from exactly where
// the file ends. Any other answer empties it, so the next attempt starts afresh and never
// continues bytes that are not the file's.
void HttpAnswer::BeginAnswer() {
  begun_ = true;
  const long code = curl_.ResponseCode();
  const bool whole = code == 200 || code == 226;
  const bool continued = code == 206 && rangeStart_ == part_.Size();
  if (whole && part_.Size() > 0) part_.Restart();
  if (!whole && !continued) {
    part_.Restart();
    return;
  }
  kept_ = true;
  curl_off_t length = -1;
  curl_easy_getinfo(curl_.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  announced_ = length;
  startSize_ = part_.Size();
  total_ = startSize_ + std::max<std::int64_t>(announced_, 0);
  if (status_) status_(THookSocketReason::HR_ReadCount, total_, startSize_);
}

// One write per block libcurl hands over; the reports then follow it in reads of 10000 bytes.
void HttpAnswer::Store(const char* data, std::size_t length) {
  std::int64_t position = part_.Size();
  part_.Append(data, length);
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min(kReadSize, length - done);
    done += piece;
    position += static_cast<std::int64_t>(piece);
    if (monitor_) monitor_(total_, position);
  }
}

void HttpAnswer::ReadHeader(std::string_view line) {
  if (StartsWithNoCase(line, "HTTP/"))
    rangeStart_ = -1;  // a new answer (after a redirect)
  else if (StartsWithNoCase(line, "Content-Range:"))
    rangeStart_ = RangeStart(line.substr(14));
}

int HttpAnswer::OnConnected(void* self, char*, char*, int, int) {
  auto& answer = *static_cast<HttpAnswer*>(self);
  try {
    answer.connected_ = true;
    answer.ReportConnect();
    return CURL_PREREQFUNC_OK;
  } catch (...) {
    answer.failure_ = std::current_exception();
    return CURL_PREREQFUNC_ABORT;
  }
}

std::size_t HttpAnswer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  static_cast<HttpAnswer*>(self)->ReadHeader(std::string_view(data, size * count));
  return size * count;
}

// Returning less than was given stops the transfer: used for an answer that is not kept and
// for a failure of the file or of a hook.
std::size_t HttpAnswer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& answer = *static_cast<HttpAnswer*>(self);
  try {
    if (!answer.begun_) answer.BeginAnswer();
    if (!answer.kept_) return 0;
    answer.Store(data, size * count);
    return size * count;
  } catch (...) {
    answer.failure_ = std::current_exception();
    return 0;
  }
}

}  // namespace zelvano
