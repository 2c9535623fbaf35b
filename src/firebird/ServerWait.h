#pragma once
// How long the program waits on a server that has stopped answering, what it says meanwhile,
// and how the operator ends such a wait. Shared by the calls of one operation.

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>

namespace zelvano::firebird {

struct WaitLimits {
  // Silence longer than this is said in the log, again after each further stretch as long, and
  // from then on a stop request ends the wait.
  std::chrono::seconds silence{60};
  // The client gives up a connection the server has not answered within this.
  std::chrono::seconds connect{30};
};

// The operator ended a wait on a server that had stopped answering; the call was left behind.
class ServerSilent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ServerWait {
 public:
  explicit ServerWait(WaitLimits limits = {}) : limits_(limits) {}

  const WaitLimits& Limits() const { return limits_; }
  // Where the lines about a silent server go (the operations log).
  std::function<void(const std::string&)> Say;

  // From any thread: the operator wants the operation to end. Only a wait on a server silent
  // past the limit gives way; an answering server is waited for as before.
  void RequestStop() { stopRequested_ = true; }
  bool StopRequested() const { return stopRequested_; }

  // Called while waiting on `server`, silent for `silent`; `since` says after what ("última
  // linha: …"). Says so at each multiple of the limit; raises ServerSilent once a stop was
  // requested past it.
  void Note(const std::string& server, std::chrono::steady_clock::duration silent, const std::string& since,
            int& stretchesSaid);
  // Once a wait was ended so, every later call raises the same at once instead of waiting again.
  void RaiseIfGivenUp() const;
  bool GivenUp() const { return givenUp_; }

 private:
  WaitLimits limits_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> givenUp_{false};
  std::string givenUpText_;  // written before givenUp_ is set, by the operation's thread
};

}  // namespace zelvano::firebird
