#pragma once
// The Firebird server the tests run against (started by scripts/firebird-test-server.sh), and
// the tools to prepare and inspect databases on it with the server's own utilities.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/TempFolder.h"

namespace zelvano::test {

struct ServerSettings {
  std::string host;
  int port = 0;
  std::string user;
  std::string password;
  // The server's own install (its utilities in bin/, its client in lib/); empty: Debian's 3.0,
  // whose utilities are on the PATH.
  std::string root;
};

// The server set up for this run, or nothing with the reason in `whyNot`.
std::optional<ServerSettings> FindTestServer(std::string& whyNot);
// The real Firebird 2.5 server beside it (scripts/firebird25-test-server.sh), the same way.
std::optional<ServerSettings> FindOldTestServer(std::string& whyNot);

// The path of one of the server's own utilities: "isql", "gbak", "fbsvcmgr", "gfix", "gsec".
std::string Tool(const ServerSettings& server, const std::string& name);
// Whether the test script set the server up, so that its absence is a failure, not a skip.
bool TestServerRequired();

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // standard output and error together
};

// Runs `arguments` (a program on the PATH and its arguments) with `input` on its standard input,
// with the administrator's credentials in its environment (never on its command line).
ProgramResult RunWithCredentials(const ServerSettings& server, const std::vector<std::string>& arguments,
                                 const std::string& input = {});

// Starts `arguments` as RunWithCredentials does, without waiting for it: standard input from
// `inputFile`, standard output and error to `outputFile`. The process's id, for waitpid.
int StartWithCredentials(const ServerSettings& server, const std::vector<std::string>& arguments,
                         const std::string& inputFile, const std::string& outputFile);

// The full path of this machine's Firebird client library, the one RESTORE copies in the tests.
std::string SystemClientLibrary();

// Makes `folder` readable and writable by the server's own account, not by others.
void LetServerUse(const std::string& folder);

// "host/port:path", the way isql-fb and gbak reach a database on the server.
std::string Remote(const ServerSettings& server, const std::string& path);
// Creates a database at `path` and runs `sql` in it (UTF-8, one connection). `options` follow
// the database's name in CREATE DATABASE.
void CreateDatabase(const ServerSettings& server, const std::string& path, const std::string& sql = {},
                    const std::string& options = "default character set UTF8");
// The whole numbers among the words of `text` (what isql printed of a column of ids).
std::set<int> WholeNumbersIn(const std::string& text);
// Runs `sql` in the database at `path` with isql-fb; returns what it printed.
std::string Isql(const ServerSettings& server, const std::string& path, const std::string& sql);

// Skips when `server` was not set up for this run, fails when the test script set the servers up
// (ZELVANO_FB_REQUIRED=1) and it cannot be reached; true when it is there.
bool ServerOrSkip(const std::optional<ServerSettings>& server, const std::string& whyNot);

// Base of the tests that need the server: skips when no server was set up for this run, fails
// when the test script set one up (ZELVANO_FB_REQUIRED=1) and it cannot be reached.
class FirebirdTest : public ::testing::Test {
 protected:
  void SetUp() override;

  void CreateDatabase(const std::string& path, const std::string& sql = {}) const {
    test::CreateDatabase(server_, path, sql);
  }
  std::string Isql(const std::string& path, const std::string& sql) const {
    return test::Isql(server_, path, sql);
  }
  // Restores `backupFile` into a new database at `database` with gbak through the service.
  void GbakRestore(const std::string& backupFile, const std::string& database) const;

  ServerSettings server_;
  TempFolder serverFolder_;  // where the tests put databases and backups
};

}  // namespace zelvano::test
