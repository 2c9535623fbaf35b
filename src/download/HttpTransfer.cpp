#include "download/HttpTransfer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zelvano::download {

namespace {

// Progress is reported after every piece of at most this many bytes.
constexpr std::size_t kReadSize = 10000;

}  // namespace

HttpTransfer::HttpTransfer(CurlEasy& curl, PartFile& part, std::int64_t sizeLimit, const HookStatus& status,
                           const HookMonitor& monitor)
    : curl_(curl), part_(part), sizeLimit_(sizeLimit), status_(status), monitor_(monitor) {}

TransferResult HttpTransfer::Receive(const std::string& slow) {
  if (part_.Size() > 0) AskForTheRest();
  curl_.Set(CURLOPT_PREREQFUNCTION, &HttpTransfer::OnConnected);
  curl_.Set(CURLOPT_PREREQDATA, this);
  curl_.Set(CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_.Set(CURLOPT_HEADERDATA, this);
  curl_.Set(CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
  curl_.Set(CURLOPT_WRITEDATA, this);

  const CURLcode result = curl_.Perform();
  if (failure_) std::rethrow_exception(failure_);
  // A failed connection ends its attempt too.
  if (!connected_) ReportConnect();
  // A response without a body (or one refused while following it) is judged here.
  if (!begun_ && curl_.ResponseCode() != 0) BeginResponse();
  if (rejection_) return {TransferEnd::Failed, rejection_.Why()};
  if (!kept_) return curl_.Judge(result, connected_, slow);
  if (result == CURLE_OK && ArrivedWhole()) return {};
  if (result == CURLE_OK || result == CURLE_PARTIAL_FILE)
    return {TransferEnd::Failed, "o arquivo não chegou inteiro (" + std::to_string(part_.Size()) + " de " +
                                     (total_ >= 0 ? std::to_string(total_) : std::string("?")) + " bytes)"};
  return curl_.Judge(result, connected_, slow);
}

// A plain range header, not libcurl's resume: a server that responds with the whole file (200)
// must not make the transfer fail. With If-Range, a server whose file changed since the ".part"
// began sends the new file whole instead of its tail.
void HttpTransfer::AskForTheRest() {
  range_ = std::to_string(part_.Size()) + "-";
  curl_.Set(CURLOPT_RANGE, range_.c_str());
  if (!ResponseHeaders::IsSendable(part_.Validator())) return;
  const std::string ifRange = "If-Range: " + part_.Validator();
  requestHeaders_.reset(curl_slist_append(nullptr, ifRange.c_str()));
  if (!requestHeaders_) throw std::runtime_error("Não foi possível preparar o pedido de download (libcurl)");
  curl_.Set(CURLOPT_HTTPHEADER, requestHeaders_.get());
}

// A 200 or 226 arrived whole when it brought the announced size; a 206 only when, besides, its
// range ran to the end of the file, so that the ".part" now holds the whole file.
bool HttpTransfer::ArrivedWhole() const {
  if (announced_ >= 0 && part_.Size() - startSize_ != announced_) return false;
  return !keptRange_ || (keptRange_->ReachesTheEnd() && part_.Size() == keptRange_->total);
}

void HttpTransfer::ReportConnect() {
  if (status_) status_(THookSocketReason::HR_Connect, 0, 0);
}

// Only a good response reaches the ".part": 200 and 226 from its start, 206 from exactly where
// the file ends and only when a range was asked for. Any other response empties it, so the next
// attempt starts afresh and never continues bytes that are not the file's. A 206 that stops
// short of the end is kept too: its bytes are the file's, and the next attempt continues after
// them.
void HttpTransfer::BeginResponse() {
  begun_ = true;
  const long code = curl_.ResponseCode();
  const bool whole = code == 200 || code == 226;
  const auto& range = headers_.Range();
  const bool continued = code == 206 && !range_.empty() && range && range->first == part_.Size();
  if (code == 206 && !continued) return Reject("resposta parcial (206) que não continua o arquivo");
  if (!whole && !continued) {
    part_.Restart("");
    return;
  }
  const std::int64_t length = curl_.ContentLength();
  const std::int64_t startSize = whole ? 0 : part_.Size();
  const std::int64_t total = continued && range->total >= 0 ? range->total
                             : length >= 0                  ? startSize + length
                                                            : -1;
  if (total > sizeLimit_) return Reject(TooLarge());

  if (whole) part_.Restart(headers_.Validator());
  kept_ = true;
  if (continued) keptRange_ = range;
  announced_ = length;
  startSize_ = startSize;
  total_ = total;
  if (status_) status_(THookSocketReason::HR_ReadCount, total_, startSize_);
}

// Its bytes are not the file's, or not all of them fit: nothing of it is kept.
void HttpTransfer::Reject(std::string reason) {
  rejection_ = text::Refusal(std::move(reason));
  kept_ = false;
  part_.Restart("");
}

std::string HttpTransfer::TooLarge() const {
  return "o arquivo passa do limite de " + std::to_string(sizeLimit_) +
         " bytes (espaço livre ou tamanho máximo)";
}

// One write per block libcurl hands over; the reports then follow it in reads of 10000 bytes.
// False when the block would take the file past its limit or past the size announced.
bool HttpTransfer::Store(const char* data, std::size_t length) {
  std::int64_t position = part_.Size();
  const std::int64_t after = position + static_cast<std::int64_t>(length);
  if (after > sizeLimit_) {
    Reject(TooLarge());
    return false;
  }
  if (total_ >= 0 && after > total_) {
    Reject("o servidor enviou mais bytes do que anunciou");
    return false;
  }
  part_.Append(data, length);
  for (std::size_t done = 0; done < length;) {
    const std::size_t piece = std::min(kReadSize, length - done);
    done += piece;
    position += static_cast<std::int64_t>(piece);
    if (monitor_) monitor_(total_, position);
  }
  return true;
}

int HttpTransfer::OnConnected(void* self, char*, char*, int, int) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  try {
    transfer.connected_ = true;
    transfer.ReportConnect();
    return CURL_PREREQFUNC_OK;
  } catch (...) {
    transfer.failure_ = std::current_exception();
    return CURL_PREREQFUNC_ABORT;
  }
}

std::size_t HttpTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  static_cast<HttpTransfer*>(self)->headers_.Read(std::string_view(data, size * count));
  return size * count;
}

// Returning less than was given stops the transfer: used for a response that is not kept and
// for a failure of the file or of a hook.
std::size_t HttpTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  try {
    if (!transfer.begun_) transfer.BeginResponse();
    if (!transfer.kept_ || !transfer.Store(data, size * count)) return 0;
    return size * count;
  } catch (...) {
    transfer.failure_ = std::current_exception();
    return 0;
  }
}

}  // namespace zelvano::download
