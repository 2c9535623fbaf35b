#include "firebird/ServiceSession.h"

#include <stdexcept>
#include <vector>

namespace zelvano::firebird {

namespace {

// Large enough for any line the server sends in one answer; the server hands out one line
// per query, so a bigger buffer would not make reading faster.
constexpr unsigned short kAnswerSize = 16384;

std::string StatusText(const ClientApi& api, const ISC_STATUS* status) {
  std::string text;
  const ISC_STATUS* cursor = status;
  char line[1024];
  while (api.interpret(line, sizeof line, &cursor) > 0) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text.empty() ? "Erro do serviço do Firebird sem descrição." : text;
}

unsigned ReadLength(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) |
         (static_cast<unsigned>(static_cast<unsigned char>(bytes[1])) << 8);
}

}  // namespace

ServiceSession::ServiceSession(const ClientLibrary& library, const std::string& serviceName,
                               const ParameterBlock& attach)
    : api_(library.Api()) {
  ISC_STATUS_ARRAY status{};
  api_.service_attach(status, static_cast<unsigned short>(serviceName.size()), serviceName.c_str(), &handle_,
                      attach.Length(), attach.Bytes().data());
  Check(status);
}

ServiceSession::~ServiceSession() {
  if (handle_ == 0) return;
  ISC_STATUS_ARRAY status{};
  api_.service_detach(status, &handle_);
}

void ServiceSession::Start(const ParameterBlock& action) {
  ISC_STATUS_ARRAY status{};
  api_.service_start(status, &handle_, nullptr, action.Length(), action.Bytes().data());
  Check(status);
}

void ServiceSession::ReadLines(const std::function<void(const std::string&)>& onLine) {
  const char request[] = {isc_info_svc_line};
  std::vector<char> answer(kAnswerSize);
  for (;;) {
    ISC_STATUS_ARRAY status{};
    api_.service_query(status, &handle_, nullptr, 0, nullptr, sizeof request, request, kAnswerSize,
                       answer.data());
    Check(status);
    if (answer[0] != isc_info_svc_line) {
      throw std::runtime_error("Resposta inesperada do serviço do Firebird (item " +
                               std::to_string(static_cast<unsigned char>(answer[0])) + ").");
    }
    const unsigned length = ReadLength(&answer[1]);
    if (length > kAnswerSize - 3u)
      throw std::runtime_error("Linha do serviço do Firebird maior que a resposta.");
    if (length == 0) return;
    onLine(std::string(&answer[3], length));
  }
}

void ServiceSession::Check(const ISC_STATUS* status) const {
  if (status[0] == 1 && status[1] != 0) throw std::runtime_error(StatusText(api_, status));
}

}  // namespace zelvano::firebird
