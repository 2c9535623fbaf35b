#pragma once
// A Firebird 2.5 server of the test's own: a copy of the shared server's install in a temporary
// folder, on a free loopback port, with lock and temporary folders of its own, so that a test can
// stop it (SIGSTOP) while the servers others use go on. Ended and removed when destroyed.

#include <sys/types.h>

#include <string>

#include "support/FirebirdTestServer.h"
#include "support/TempFolder.h"

namespace zelvano::test {

class OwnOldServer {
 public:
  // Starts the copy of `shared`'s install, with `settings` added to its firebird.conf, and
  // returns once it takes connections; raises when it does not.
  explicit OwnOldServer(const ServerSettings& shared, const std::string& settings = {});
  ~OwnOldServer();
  OwnOldServer(const OwnOldServer&) = delete;
  OwnOldServer& operator=(const OwnOldServer&) = delete;

  // Its port, its root (its tools and client), the shared server's administrator.
  const ServerSettings& Settings() const { return settings_; }
  // The server process stops where it is, and goes on.
  void Stop() const;
  void Continue() const;

 private:
  TempFolder folder_;
  ServerSettings settings_;
  pid_t pid_ = -1;
};

}  // namespace zelvano::test
