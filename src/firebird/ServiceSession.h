#pragma once
// One attachment to the service manager: attach, start an action, read its output to the end,
// ask for a piece of information, and detach on every path. Errors carry the client library's
// own text, all its lines; a refused attachment first says which server refused and why. Every
// call is bounded by the wait's rules: the server is asked to answer within a second even when the
// action has nothing new to say, the silence is said in the log, and a call the server never
// answers can be left behind once the operator asks.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "firebird/CallThread.h"
#include "firebird/ClientApi.h"
#include "firebird/ClientLibrary.h"
#include "firebird/ParameterBlock.h"
#include "firebird/ServerWait.h"

namespace zelvano::firebird {

class ServiceSession {
 public:
  // `server`: which server `serviceName` reaches (Route::Server), named when it refuses.
  ServiceSession(const ClientLibrary& library, const std::string& serviceName, const std::string& server,
                 const ParameterBlock& attach,
                 std::shared_ptr<ServerWait> wait = std::make_shared<ServerWait>());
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
  // The whole answer to `item`, after the item itself, for items whose answer is not one text
  // (isc_info_svc_svr_db_info).
  std::string QueryBytes(char item);

 private:
  // What a call on the call thread reads and writes; a call left behind keeps it.
  struct Exchange {
    isc_svc_handle handle = 0;
    ISC_STATUS_ARRAY status{};
    std::vector<char> answer;
  };
  struct Answer {
    std::string text;
    bool more = false;  // the server's time ran out, or nothing was ready: not the end
  };

  // Runs `call` on the call thread while the silence is watched.
  void Call(std::function<void(Exchange&)> call);
  Answer Query(char item, bool bounded);
  void Heard();
  // What the silence follows, for the log.
  std::string Since() const;
  // A call left behind: should it ever return, the thread detaches, so the server ends its side.
  void DetachOnceReturned();

  const ClientApi& api_;
  std::string serviceName_;
  std::shared_ptr<ServerWait> wait_;
  std::shared_ptr<Exchange> exchange_;
  std::chrono::steady_clock::time_point heard_;  // the last time the server sent anything
  std::string lastLine_;
  int stretchesSaid_ = 0;
  CallThread thread_;
};

}  // namespace zelvano::firebird
