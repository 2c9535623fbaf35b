#pragma once
// One attachment to the service manager: attach, start an action, read its output to the end,
// ask for a piece of information, and detach on every path. Errors carry the client library's
// own text, all its lines; a refused attachment first says which server refused and why.

#include <functional>
#include <string>
#include <vector>

#include "firebird/ClientApi.h"
#include "firebird/ClientLibrary.h"
#include "firebird/ParameterBlock.h"

namespace zelvano::firebird {

class ServiceSession {
 public:
  // `server`: which server `serviceName` reaches (Route::Server), named when it refuses.
  ServiceSession(const ClientLibrary& library, const std::string& serviceName, const std::string& server,
                 const ParameterBlock& attach);
  ~ServiceSession();
  ServiceSession(const ServiceSession&) = delete;
  ServiceSession& operator=(const ServiceSession&) = delete;

  void Start(const ParameterBlock& action);
  // Reads the action's output line by line and hands each non-empty line to `onLine` at once,
  // until the service says it has finished. A failure the service reports while it is read
  // (also the failure of the action itself) raises.
  void ReadLines(const std::function<void(const std::string&)>& onLine);
  // The text the service answers for the information item `item` (isc_info_svc_server_version).
  std::string QueryText(char item);
  // The started action's answers to `item` (isc_info_svc_get_users), asked again until the
  // service has no more, put together.
  std::string QueryAll(char item);

 private:
  std::string Query(char item, std::vector<char>& answer);

  const ClientApi& api_;
  isc_svc_handle handle_ = 0;
};

}  // namespace zelvano::firebird
