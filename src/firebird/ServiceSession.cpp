#include "firebird/ServiceSession.h"

#include <stdexcept>
#include <vector>

#include "firebird/Status.h"

namespace zelvano::firebird {

namespace {

// Large enough for any line the server sends in one answer; the server hands out one line
// per query, so a bigger buffer would not make reading faster.
constexpr unsigned short kAnswerSize = 16384;

unsigned ReadLength(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) |
         (static_cast<unsigned>(static_cast<unsigned char>(bytes[1])) << 8);
}

}  // namespace

ServiceSession::ServiceSession(const ClientLibrary& library, const std::string& serviceName,
                               const std::string& server, const ParameterBlock& attach)
    : api_(library.Api()) {
  ISC_STATUS_ARRAY status{};
  api_.serviceAttach(status, static_cast<unsigned short>(serviceName.size()), serviceName.c_str(), &handle_,
                     attach.Length(), attach.Bytes().data());
  CheckAttach(api_, status, server);
}

ServiceSession::~ServiceSession() {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  api_.serviceDetach(status, &handle_);
}

void ServiceSession::Start(const ParameterBlock& action) {
  ISC_STATUS_ARRAY status{};
  api_.serviceStart(status, &handle_, nullptr, action.Length(), action.Bytes().data());
  Check(api_, status);
}

void ServiceSession::ReadLines(const std::function<void(const std::string&)>& onLine) {
  std::vector<char> answer(kAnswerSize);
  for (;;) {
    const std::string line = Query(isc_info_svc_line, answer);
    if (line.empty()) return;
    onLine(line);
  }
}

std::string ServiceSession::QueryText(char item) {
  std::vector<char> answer(kAnswerSize);
  return Query(item, answer);
}

std::string ServiceSession::QueryAll(char item) {
  std::vector<char> answer(kAnswerSize);
  std::string whole;
  for (;;) {
    const std::string part = Query(item, answer);
    if (part.empty()) return whole;
    whole += part;
  }
}

// One query for `item`, whose answer is the item, two length bytes (low first) and the text.
std::string ServiceSession::Query(char item, std::vector<char>& answer) {
  const char request[] = {item};
  ISC_STATUS_ARRAY status{};
  api_.serviceQuery(status, &handle_, nullptr, 0, nullptr, sizeof request, request, kAnswerSize,
                    answer.data());
  Check(api_, status);
  if (answer[0] != item) {
    throw std::runtime_error("Resposta inesperada do serviço do Firebird (item " +
                             std::to_string(static_cast<unsigned char>(answer[0])) + ").");
  }
  const unsigned length = ReadLength(&answer[1]);
  if (length > kAnswerSize - 3u)
    throw std::runtime_error("Linha do serviço do Firebird maior que a resposta.");
  return std::string(&answer[3], length);
}

}  // namespace zelvano::firebird
