// Statements on an attachment to a server that took it and then stopped answering (a server of
// the test's own, stopped with SIGSTOP): the silence is said at the limit, a stop request then
// ends the wait with ServerSilent while the server is still stopped, and nothing more is asked of
// it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/ReadOnlyQuery.h"
#include "support/FirebirdTestServer.h"
#include "support/OwnFirebirdServer.h"

using namespace zelvano;
using namespace zelvano::firebird;

namespace {

class SilentAttachmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    own_ = std::make_unique<test::OwnFirebirdServer>("", "chave3");
    database_ = own_->Folder() + "/SILENCIO.FDB";
    test::CreateDatabase(own_->Settings(), database_, "create table t (i integer);\ncommit;\n");
  }
  void TearDown() override {
    if (own_) own_->Continue();
  }

  std::unique_ptr<test::OwnFirebirdServer> own_;
  std::string database_;
  ClientLibraryLoader loader_{"/nao-existe/"};
};

}  // namespace

TEST_F(SilentAttachmentTest, statementOnAStoppedServer_saidAtTheLimitThenGivenUpOnRequest) {
  // Many rows, so that the client asks the server for more after the first ones.
  const std::string manyRows = "select a.rdb$field_name from rdb$fields a, rdb$fields b";
  const struct {
    const char* name;
    bool stopInTheRows;    // else before the statement starts its transaction
    bool requestWhenSaid;  // else before the silence begins: it ends at the limit, unsaid
  } cases[] = {
      {"transaction start, stop asked beforehand", false, false},
      {"fetch after the first rows, stop asked once the silence is said", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto wait =
        std::make_shared<ServerWait>(WaitLimits{std::chrono::seconds(1), std::chrono::seconds(30)});
    std::vector<std::string> said;
    wait->Say = [&](const std::string& line) {
      said.push_back(line);
      if (c.requestWhenSaid) wait->RequestStop();
    };
    const std::string name = test::Remote(own_->Settings(), database_);
    DatabaseAttachment attachment(loader_.Current(), name, "SYSDBA", "chave3", {}, {}, wait);
    ASSERT_EQ(ReadOnlyQuery(attachment, "select count(*) from t").size(), 1u);
    const auto stop = [&] {
      own_->Stop();
      if (!c.requestWhenSaid) wait->RequestStop();
    };
    if (!c.stopInTheRows) stop();

    std::string given;
    std::size_t rows = 0;
    try {
      ReadRows(attachment, manyRows, [&](const Row&) {
        if (rows++ == 0 && c.stopInTheRows) stop();
        return true;
      });
    } catch (const ServerSilent& silent) {
      given = silent.what();
    }

    EXPECT_NE(given.find("O servidor " + name + " não responde há "), std::string::npos) << given;
    EXPECT_NE(given.find("a espera foi encerrada a pedido do operador"), std::string::npos) << given;
    if (c.stopInTheRows) {
      EXPECT_GT(rows, 0u);
    }
    // Said once at the limit and ended at the next look; or ended at the limit itself, unsaid.
    ASSERT_EQ(said.size(), c.requestWhenSaid ? 1u : 0u);
    if (c.requestWhenSaid) {
      EXPECT_EQ(
          said[0].rfind("O servidor " + name +
                            " não responde há 1 s (um comando no banco de dados, já conectado); aguardando.",
                        0),
          0u)
          << said[0];
    }
    // Nothing more is asked of the server given up, the attachment's end included.
    EXPECT_THROW(ReadOnlyQuery(attachment, "select count(*) from t"), ServerSilent);
    own_->Continue();
  }
}
