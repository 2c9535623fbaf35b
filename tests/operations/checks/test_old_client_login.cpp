// The advice RESTORE gives for Firebird 2.x clients, tried with a real 2.5 client against Firebird
// 3.0 servers of the test's own: one whose firebird.conf has exactly the lines the warning names,
// and one with Debian's defaults. Each warning quotes what the real 2.x client is then told.
#include <gtest/gtest.h>

#include <string>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "operations/checks/RestoreWarnings.h"
#include "support/FirebirdTestServer.h"
#include "support/OwnFirebirdServer.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const std::string kNotDefined =
    "Your user name and password are not defined. Ask your database administrator to set up a Firebird "
    "login.";

class OldClientLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    const auto old = FindOldTestServer(whyNot);
    if (!ServerOrSkip(old, whyNot)) return;
    old_ = *old;
  }

  // The warning RESTORE gives for `server`'s database: what a 2.x client's login meets there.
  std::string Warning(const ServerSettings& server, const std::string& database) {
    firebird::RestoreService service(loader_);
    service.Host = server.host;
    service.Port = server.port;
    service.UserName = server.user;
    service.Password = server.password;
    service.Database = database;
    return OldClientLoginWarning(service);
  }

  // The real 2.5 client's isql, logging into `database` on `server` as `user`.
  ProgramResult OldClientLogin(const ServerSettings& server, const std::string& database,
                               const std::string& user, const std::string& password) const {
    ServerSettings client = old_;
    client.host = server.host;
    client.port = server.port;
    client.user = user;
    client.password = password;
    return RunWithCredentials(client, {Tool(old_, "isql"), "-q", Remote(client, database)},
                              "select 'entrou como ' || current_user from rdb$database;\n");
  }

  ServerSettings old_;
  TempFolder program_;
  firebird::ClientLibraryLoader loader_{program_.WithSeparator()};
};

// The command a warning gives, with the password the operator would put in.
std::string Command(const std::string& warning, const std::string& password) {
  const auto from = warning.find("CREATE OR ALTER USER");
  std::string command = warning.substr(from, warning.find(" USING PLUGIN Legacy_UserManager", from) - from);
  command.replace(command.find("…"), std::string("…").size(), password);
  return command + " USING PLUGIN Legacy_UserManager;\ncommit;\n";
}

}  // namespace

TEST_F(OldClientLoginTest, serverSetAsAdvised_letsTheRealOldClientInAsUsersMadeAsAdvisedOnly) {
  if (IsSkipped() || HasFailure()) return;
  OwnFirebirdServer own(kOldClientServerConfig, "chave3");
  const ServerSettings& server = own.Settings();
  const std::string database = own.Folder() + "/ALVO.FDB";
  CreateDatabase(server, database);

  // SYSDBA exists for Srp alone: the warning quotes what the 2.5 client is told, and it is.
  const std::string warning = Warning(server, database);
  EXPECT_NE(warning.find('"' + kNotDefined + '"'), std::string::npos) << warning;
  const auto refused = OldClientLogin(server, database, "SYSDBA", "chave3");
  EXPECT_NE(refused.output.find(kNotDefined), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("entrou como"), std::string::npos) << refused.output;

  // A user made as the missing-user warning says, and one made the Srp way, as a control.
  const auto missing = MissingUserWarnings({"LEGADO"}, {});
  ASSERT_EQ(missing.size(), 1u);
  Isql(server, database,
       Command(missing.front(), "senha1") + "create user MODERNO password 'senha2';\ncommit;\n");
  const auto legacy = OldClientLogin(server, database, "LEGADO", "senha1");
  EXPECT_NE(legacy.output.find("entrou como LEGADO"), std::string::npos) << legacy.output;
  const auto srp = OldClientLogin(server, database, "MODERNO", "senha2");
  EXPECT_NE(srp.output.find(kNotDefined), std::string::npos) << srp.output;
  EXPECT_EQ(srp.output.find("entrou como"), std::string::npos) << srp.output;
  // A 3.0 client still logs in as the legacy user.
  ServerSettings asLegacy = server;
  asLegacy.user = "LEGADO";
  asLegacy.password = "senha1";
  EXPECT_NE(Isql(asLegacy, database, "select 'entrou como ' || current_user from rdb$database;\n")
                .find("entrou como LEGADO"),
            std::string::npos);

  // SYSDBA made for the legacy user manager as the warning says: the warning goes, the client enters.
  Isql(server, database, Command(warning, "chave3"));
  EXPECT_EQ(Warning(server, database), "");
  const auto admin = OldClientLogin(server, database, "SYSDBA", "chave3");
  EXPECT_NE(admin.output.find("entrou como SYSDBA"), std::string::npos) << admin.output;
}

// Debian's defaults (WireCrypt = Required, Srp alone): the 2.5 client is rejected before any login,
// with the words the warning quotes.
TEST_F(OldClientLoginTest, serverWithDefaults_warningQuotesTheRejectionTheRealOldClientMeets) {
  if (IsSkipped() || HasFailure()) return;
  OwnFirebirdServer own("", "chave3");
  const ServerSettings& server = own.Settings();
  const std::string database = own.Folder() + "/ALVO.FDB";
  CreateDatabase(server, database);

  const std::string rejected = "connection rejected by remote interface";
  const std::string warning = Warning(server, database);
  EXPECT_NE(warning.find('"' + rejected + '"'), std::string::npos) << warning;
  EXPECT_NE(warning.find(std::string("WireCrypt = Enabled (não Required)")), std::string::npos) << warning;
  const auto login = OldClientLogin(server, database, "SYSDBA", "chave3");
  EXPECT_NE(login.output.find(rejected), std::string::npos) << login.output;
  EXPECT_EQ(login.output.find("entrou como"), std::string::npos) << login.output;
}
