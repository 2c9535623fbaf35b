#include "firebird/ServiceSession.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "firebird/Status.h"

namespace zelvano::firebird {

namespace {

// Large enough for any line the server sends in one answer; the server hands out one line
// per query, so a bigger buffer would not make reading faster.
constexpr unsigned short kAnswerSize = 16384;

// How long the server may keep a query waiting for the action's next output: it then answers
// with what it has and a mark that its time ran out, never with an empty answer that would
// read as the end.
constexpr char kAnswerWithin[] = {isc_info_svc_timeout, 4, 0, 1, 0, 0, 0};

unsigned ReadLength(const char* bytes) {
  return static_cast<unsigned char>(bytes[0]) |
         (static_cast<unsigned>(static_cast<unsigned char>(bytes[1])) << 8);
}

// Thrown by the watch of a detach: it is given up quietly.
struct DetachGivenUp {};

}  // namespace

ServiceSession::ServiceSession(const ClientLibrary& library, const std::string& serviceName,
                               const std::string& server, const ParameterBlock& attach,
                               std::shared_ptr<ServerWait> wait)
    : api_(library.Api()),
      serviceName_(serviceName),
      wait_(std::move(wait)),
      exchange_(std::make_shared<Exchange>()),
      heard_(std::chrono::steady_clock::now()) {
  const auto serviceAttach = api_.serviceAttach;
  const auto started = std::chrono::steady_clock::now();
  try {
    Call([serviceAttach, serviceName, block = attach.Bytes()](Exchange& exchange) {
      serviceAttach(exchange.status, static_cast<unsigned short>(serviceName.size()), serviceName.c_str(),
                    &exchange.handle, static_cast<unsigned short>(block.size()), block.data());
    });
  } catch (const ServerSilent&) {
    DetachOnceReturned();
    throw;
  }
  if (Failed(exchange_->status) && std::chrono::steady_clock::now() - started >= wait_->Limits().connect) {
    throw std::runtime_error("O servidor " + serviceName_ + " não respondeu à conexão em " +
                             std::to_string(wait_->Limits().connect.count()) + " s.\n" +
                             StatusText(api_, exchange_->status));
  }
  CheckAttach(api_, exchange_->status, server);
  Heard();
}

ServiceSession::~ServiceSession() {
  if (thread_.LeftBehind()) {
    DetachOnceReturned();
    return;
  }
  if (exchange_->handle == 0) return;
  const auto serviceDetach = api_.serviceDetach;
  const auto limit = wait_->Limits().silence;
  try {
    thread_.Run([serviceDetach, exchange = exchange_] { serviceDetach(exchange->status, &exchange->handle); },
                [limit](std::chrono::steady_clock::duration waited) {
                  if (waited >= limit) throw DetachGivenUp{};
                });
  } catch (const DetachGivenUp&) {
    // A server that does not take the detach is not waited for any longer than for a call.
  }
}

void ServiceSession::DetachOnceReturned() {
  thread_.Then([serviceDetach = api_.serviceDetach, exchange = exchange_] {
    ISC_STATUS_ARRAY status{};
    if (exchange->handle != 0) serviceDetach(status, &exchange->handle);
  });
}

void ServiceSession::Call(std::function<void(Exchange&)> call) {
  wait_->RaiseIfGivenUp();
  thread_.Run([exchange = exchange_, call = std::move(call)] { call(*exchange); },
              [this](std::chrono::steady_clock::duration) {
                wait_->Note(serviceName_, std::chrono::steady_clock::now() - heard_, Since(), stretchesSaid_);
              });
}

std::string ServiceSession::Since() const {
  return "última linha: " + (lastLine_.empty() ? std::string("nenhuma") : lastLine_);
}

void ServiceSession::Heard() {
  heard_ = std::chrono::steady_clock::now();
  stretchesSaid_ = 0;
}

void ServiceSession::Start(const ParameterBlock& action) {
  const auto serviceStart = api_.serviceStart;
  Call([serviceStart, block = action.Bytes()](Exchange& exchange) {
    serviceStart(exchange.status, &exchange.handle, nullptr, static_cast<unsigned short>(block.size()),
                 block.data());
  });
  Check(api_, exchange_->status);
  Heard();
}

void ServiceSession::ReadLines(const std::function<void(const std::string&)>& onLine) {
  // A 2.x server hands out the part of a line it has when its time runs out; the rest follows.
  std::string line;
  for (;;) {
    const Answer answer = Query(isc_info_svc_line, true);
    line += answer.text;
    if (answer.more) continue;
    if (line.empty()) return;
    lastLine_ = line;
    onLine(line);
    line.clear();
  }
}

std::string ServiceSession::QueryText(char item) { return Query(item, false).text; }

std::string ServiceSession::QueryAll(char item) {
  std::string whole;
  for (;;) {
    const Answer part = Query(item, true);
    if (part.text.empty() && !part.more) return whole;
    whole += part.text;
  }
}

std::string ServiceSession::QueryBytes(char item) {
  const auto serviceQuery = api_.serviceQuery;
  Call([serviceQuery, item](Exchange& exchange) {
    const char request[] = {item};
    exchange.answer.assign(kAnswerSize, 0);
    serviceQuery(exchange.status, &exchange.handle, nullptr, 0, nullptr, sizeof request, request, kAnswerSize,
                 exchange.answer.data());
  });
  Check(api_, exchange_->status);
  if (exchange_->answer[0] != item) {
    throw std::runtime_error("Resposta inesperada do serviço do Firebird (item " +
                             std::to_string(static_cast<unsigned char>(exchange_->answer[0])) + ").");
  }
  Heard();
  return std::string(exchange_->answer.begin() + 1, exchange_->answer.end());
}

// One query for `item`, whose answer is the item, two length bytes (low first), the text and,
// when `bounded` and the server had nothing more in time, a mark saying so.
ServiceSession::Answer ServiceSession::Query(char item, bool bounded) {
  const auto serviceQuery = api_.serviceQuery;
  Call([serviceQuery, item, bounded](Exchange& exchange) {
    const char request[] = {item};
    exchange.answer.assign(kAnswerSize, 0);
    serviceQuery(exchange.status, &exchange.handle, nullptr, bounded ? sizeof kAnswerWithin : 0,
                 bounded ? kAnswerWithin : nullptr, sizeof request, request, kAnswerSize,
                 exchange.answer.data());
  });
  Check(api_, exchange_->status);
  const std::vector<char>& answer = exchange_->answer;
  if (answer[0] != item) {
    throw std::runtime_error("Resposta inesperada do serviço do Firebird (item " +
                             std::to_string(static_cast<unsigned char>(answer[0])) + ").");
  }
  const unsigned length = ReadLength(&answer[1]);
  if (length > kAnswerSize - 4u)
    throw std::runtime_error("Linha do serviço do Firebird maior que a resposta.");
  Answer result{std::string(&answer[3], length), false};
  const char mark = answer[3 + length];
  result.more = bounded && (mark == isc_info_svc_timeout || mark == isc_info_data_not_ready);
  if (!result.text.empty()) {
    Heard();
  } else if (result.more) {
    wait_->Note(serviceName_, std::chrono::steady_clock::now() - heard_, Since(), stretchesSaid_);
  }
  return result;
}

}  // namespace zelvano::firebird
