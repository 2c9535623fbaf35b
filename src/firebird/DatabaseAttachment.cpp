#include "firebird/DatabaseAttachment.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "firebird/ClientApi.h"
#include "firebird/ParameterBlock.h"
#include "firebird/Status.h"

namespace zelvano::firebird {

static_assert(std::is_same_v<ISC_STATUS, std::intptr_t>);

namespace {

// Thrown by the watch of a detach: it is given up quietly.
struct DetachGivenUp {};

}  // namespace

DatabaseAttachment::DatabaseAttachment(const ClientLibrary& library, const std::string& databaseName,
                                       const std::string& userName, const std::string& password,
                                       const std::string& clientConfig, const std::string& server,
                                       std::shared_ptr<ServerWait> wait)
    : api_(library.Api()),
      name_(databaseName),
      handle_(std::make_shared<AttachmentHandle>()),
      wait_(std::move(wait)) {
  const auto connect = wait_->Limits().connect;
  ParameterBlock block(1);
  block.Tag(isc_dpb_version1);
  block.Text(isc_dpb_user_name, userName).Text(isc_dpb_password, password).Text(isc_dpb_lc_ctype, "UTF8");
  if (!clientConfig.empty()) block.Text(isc_dpb_config, clientConfig);
  block.CountedInt32(isc_dpb_connect_timeout, static_cast<std::uint32_t>(connect.count()));
  ISC_STATUS_ARRAY status{};
  const auto started = std::chrono::steady_clock::now();
  try {
    Call(
        [attach = api_.attachDatabase, databaseName, bytes = block.Bytes()](ISC_STATUS* callStatus,
                                                                            AttachmentHandle& database) {
          return attach(callStatus, static_cast<short>(databaseName.size()), databaseName.c_str(),
                        &database.value, static_cast<short>(bytes.size()), bytes.data());
        },
        status);
  } catch (const ServerSilent&) {
    DetachOnceReturned();
    throw;
  }
  if (Failed(status) && std::chrono::steady_clock::now() - started >= connect) {
    throw std::runtime_error("O servidor de " + databaseName + " não respondeu à conexão em " +
                             std::to_string(connect.count()) + " s.\n" + StatusText(api_, status));
  }
  CheckAttach(api_, status, server.empty() ? databaseName : server);
  doing_ = "um comando no banco de dados, já conectado";
}

DatabaseAttachment::~DatabaseAttachment() {
  if (thread_.LeftBehind()) {
    DetachOnceReturned();
    return;
  }
  if (handle_->value == 0) return;
  // A server given up on by another call of the operation is not waited for again.
  if (wait_->GivenUp()) Abort();
  try {
    thread_.Run(
        [detach = api_.detachDatabase, handle = handle_] {
          ISC_STATUS_ARRAY status{};
          detach(status, &handle->value);
        },
        [limit = wait_->Limits().silence](std::chrono::steady_clock::duration waited) {
          if (waited >= limit) throw DetachGivenUp{};
        });
  } catch (const DetachGivenUp&) {
    // A server that does not take the detach is not waited for any longer than for a call.
  }
}

std::intptr_t DatabaseAttachment::Call(ClientCall call, std::intptr_t* status) {
  wait_->RaiseIfGivenUp();
  struct Exchange {
    ISC_STATUS_ARRAY status{};
    ISC_STATUS result = 0;
  };
  const auto exchange = std::make_shared<Exchange>();
  int stretchesSaid = 0;
  try {
    thread_.Run([exchange, handle = handle_,
                 call = std::move(call)] { exchange->result = call(exchange->status, *handle); },
                [this, &stretchesSaid](std::chrono::steady_clock::duration silent) {
                  wait_->Note(name_, silent, doing_, stretchesSaid);
                });
  } catch (const ServerSilent&) {
    Abort();
    throw;
  }
  std::copy(std::begin(exchange->status), std::end(exchange->status), status);
  return exchange->result;
}

void DatabaseAttachment::CallQuietly(ClientCall call) noexcept {
  try {
    ISC_STATUS_ARRAY status{};
    if (!thread_.LeftBehind() && !wait_->GivenUp()) Call(std::move(call), status);
  } catch (...) {
    // The call's own failure, or the server given up: what would be ended ends with the detach.
  }
}

void DatabaseAttachment::Abort() {
  // Closes the client's side of the connection at once, whatever the server does; a call
  // waiting on it returns with a network error. A cancel the server would have to read
  // (fb_cancel_raise) is never read by a stopped server.
  if (api_.cancelOperation == nullptr || handle_->value == 0) return;
  ISC_STATUS_ARRAY status{};
  api_.cancelOperation(status, &handle_->value, fb_cancel_abort);
}

void DatabaseAttachment::DetachOnceReturned() {
  thread_.Then([detach = api_.detachDatabase, handle = handle_] {
    ISC_STATUS_ARRAY status{};
    if (handle->value != 0) detach(status, &handle->value);
  });
}

void DatabaseAttachment::Drop() {
  ISC_STATUS_ARRAY status{};
  Call([drop = api_.dropDatabase](ISC_STATUS* callStatus,
                                  AttachmentHandle& database) { return drop(callStatus, &database.value); },
       status);
  Check(api_, status);
  handle_->value = 0;
}

}  // namespace zelvano::firebird
