#pragma once
// One attachment to a database on the server, as the administrator, detached on every path; or
// dropped, which removes the database from the disk.

#include <cstdint>
#include <memory>
#include <string>

#include "firebird/ClientLibrary.h"

namespace zelvano::firebird {

struct AttachmentHandle;

class DatabaseAttachment {
 public:
  // `databaseName`: the name the client resolves ("host/port:path", "xnet://path"). Text comes
  // and goes in UTF-8. `clientConfig`: firebird.conf lines for this attachment alone (3.0 clients).
  // Raises, when the server refuses, which server refused (`server`, as Route::Server names it;
  // empty: `databaseName`) and why, then the library's own text; a server that does not answer
  // the connection within `connectSeconds` is given up, the text naming it.
  DatabaseAttachment(const ClientLibrary& library, const std::string& databaseName,
                     const std::string& userName, const std::string& password,
                     const std::string& clientConfig = {}, const std::string& server = {},
                     std::uint32_t connectSeconds = 30);
  ~DatabaseAttachment();
  DatabaseAttachment(const DatabaseAttachment&) = delete;
  DatabaseAttachment& operator=(const DatabaseAttachment&) = delete;

  // Removes the database (its file) through the server; the attachment ends with it.
  void Drop();

  // For the layer's own calls: the client's functions and handle (firebird/ClientApi.h).
  const ClientApi& Api() const { return api_; }
  AttachmentHandle& Handle() { return *handle_; }

 private:
  const ClientApi& api_;
  std::unique_ptr<AttachmentHandle> handle_;
};

}  // namespace zelvano::firebird
