#pragma once
// A Firebird 3.0 server of the test's own, made from Debian's install: its own root folder (its
// firebird.conf, databases.conf, plugins.conf and messages; its own security3.fdb with SYSDBA),
// its own port, lock and temporary folders, started as a child process and ended with this
// object. The shared server, its configuration and its files are never touched.

#include <sys/types.h>

#include <string>

#include "support/FirebirdTestServer.h"
#include "support/TempFolder.h"

namespace zelvano::test {

class OwnFirebirdServer {
 public:
  // `conf`: firebird.conf lines after the port, address and security database of its own. Raises,
  // with the server's own output, when it does not start listening within 30 s.
  OwnFirebirdServer(const std::string& conf, const std::string& password);
  ~OwnFirebirdServer();
  OwnFirebirdServer(const OwnFirebirdServer&) = delete;
  OwnFirebirdServer& operator=(const OwnFirebirdServer&) = delete;

  // localhost, its port, SYSDBA and the password; its databases go in Folder().
  const ServerSettings& Settings() const { return settings_; }
  std::string Folder() const;
  // The server process stops where it is (SIGSTOP), and goes on.
  void Stop() const;
  void Continue() const;

 private:
  void CreateSecurityDatabase(const std::string& password) const;
  void Start();

  TempFolder root_;
  ServerSettings settings_;
  pid_t pid_ = 0;
};

// A port on this machine where nothing listens (now).
int SilentPort();

}  // namespace zelvano::test
