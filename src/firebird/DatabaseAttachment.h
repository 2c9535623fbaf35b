#pragma once
// One attachment to a database on the server, as the administrator, detached on every path; or
// dropped, which removes the database from the disk. Every call on it is bounded as the service
// calls are (ServerWait): it runs on a thread of its own, the silence is said in the log, and once
// the operator asks, a call the server never answers is given up and its connection closed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "firebird/CallThread.h"
#include "firebird/ClientLibrary.h"
#include "firebird/ServerWait.h"

namespace zelvano::firebird {

struct ClientApi;
struct AttachmentHandle;

class DatabaseAttachment {
 public:
  // `databaseName`: the name the client resolves ("host/port:path", "xnet://path"). Text comes
  // and goes in UTF-8. `clientConfig`: firebird.conf lines for this attachment alone (3.0 clients).
  // Raises, when the server refuses, which server refused (`server`, as Route::Server names it;
  // empty: `databaseName`) and why, then the library's own text; a server that does not answer
  // the connection within the wait's connect limit is given up, the text naming it.
  DatabaseAttachment(const ClientLibrary& library, const std::string& databaseName,
                     const std::string& userName, const std::string& password,
                     const std::string& clientConfig = {}, const std::string& server = {},
                     std::shared_ptr<ServerWait> wait = std::make_shared<ServerWait>());
  ~DatabaseAttachment();
  DatabaseAttachment(const DatabaseAttachment&) = delete;
  DatabaseAttachment& operator=(const DatabaseAttachment&) = delete;

  // Removes the database (its file) through the server; the attachment ends with it.
  void Drop();

  // For the layer's own calls: the client's functions (firebird/ClientApi.h), and one call of
  // them on this attachment, handed a status vector and the attachment's handle; its result comes
  // back, its status in `status`. Raises ServerSilent as the service calls do. A call given up
  // may return at any later time: what it writes to must be its own (captured by value or shared).
  const ClientApi& Api() const { return api_; }
  // (ISC_STATUS is std::intptr_t.)
  using ClientCall = std::function<std::intptr_t(std::intptr_t* status, AttachmentHandle& database)>;
  std::intptr_t Call(ClientCall call, std::intptr_t* status);
  // The same for what only ends a handle (a rollback, a free, a close), from destructors: never
  // raises, and nothing is asked of a server given up.
  void CallQuietly(ClientCall call) noexcept;

 private:
  // Closes the connection under a call the server does not answer, so that the call returns
  // (a cancel the server would have to read would never be read).
  void Abort();
  void DetachOnceReturned();

  const ClientApi& api_;
  std::string name_;
  std::string doing_ = "a conexão ao banco de dados";  // what a silence is said to follow
  std::shared_ptr<AttachmentHandle> handle_;
  std::shared_ptr<ServerWait> wait_;
  CallThread thread_;
};

}  // namespace zelvano::firebird
