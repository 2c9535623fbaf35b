// The compile trial beside the restore, on a copy of the backup's metadata that a server of the
// test's own makes: the sources are tried and the copy is gone once the outcome is given, a file
// that is no backup says why there is no trial, and a server that stops answering gives way to
// the stop the operation is asked for.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "operations/PathChecks.h"
#include "operations/restore/CompileTrialBeside.h"
#include "support/FirebirdTestServer.h"
#include "support/OwnFirebirdServer.h"

using namespace zelvano;
using namespace zelvano::operations;

namespace {

// The view, the procedure and the trigger are the three sources the trial is expected to count as
// checked; the table adds none. The terminator changes to ^ so that the semicolons inside the
// bodies don't end the statements.
const char* const kSchema =
    "create table clientes (id integer primary key, nome varchar(40));\n"
    "insert into clientes values (1, 'ANA');\ncommit;\n"
    "create view v_clientes as select id, nome from clientes;\n"
    "set term ^;\n"
    "create procedure p_nome (codigo integer) returns (nome varchar(40)) as begin "
    "select nome from clientes where id = :codigo into :nome; end^\n"
    "create trigger t_clientes for clientes before insert as begin new.nome = upper(new.nome); end^\n"
    "set term ;^\ncommit;\n";

// Each test gets its own server, a source database made on it and a gbak backup of that database.
// The restore settings point at a database that is never created here: only the trial's copy
// should ever appear.
class CompileTrialBesideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    own_ = std::make_unique<test::OwnFirebirdServer>("", "chave3");
    const std::string database = own_->Folder() + "/FONTE.FDB";
    test::CreateDatabase(own_->Settings(), database, kSchema);
    backup_ = own_->Folder() + "/FONTE.FBK";
    const auto made = test::RunWithCredentials(
        own_->Settings(),
        {test::Tool(own_->Settings(), "gbak"), "-b", test::Remote(own_->Settings(), database), backup_});
    // A fatal failure in SetUp keeps the test body from running, so no trial starts without a
    // backup.
    ASSERT_EQ(made.exitCode, 0) << made.output;
    restore_.Host = "localhost";
    restore_.Port = own_->Settings().port;
    restore_.UserName = "SYSDBA";
    restore_.Password = "chave3";
    restore_.Database = own_->Folder() + "/RESTAURADO.FDB";
    restore_.Wait = std::make_shared<firebird::ServerWait>(
        firebird::WaitLimits{std::chrono::seconds(1), std::chrono::seconds(30)});
  }
  void TearDown() override {
    // One test leaves the server stopped, so it is set going again before own_ is destroyed. The
    // pointer is null if making the server threw.
    if (own_) own_->Continue();
  }

  std::string Copy() const { return restore_.Database + ".compilacao.tmp"; }

  std::unique_ptr<test::OwnFirebirdServer> own_;
  std::string backup_;
  // Must stay declared before restore_, which is constructed from it: members are built in this
  // order and destroyed in reverse.
  firebird::ClientLibraryLoader loader_{"/nao-existe/"};
  firebird::RestoreService restore_{loader_};
};

}  // namespace

TEST_F(CompileTrialBesideTest, sourcesTriedOnTheCopy_orWhyNot_theCopyGoneEitherWay) {
  const struct {
    const char* name;
    bool backup;  // else a file that is no backup
  } cases[] = {{"the backup file", true}, {"a file that is no backup", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.backup) {
      restore_.BackupFiles = {backup_};
    } else {
      const std::string text = own_->Folder() + "/TEXTO.FBK";
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // the trial opens the file.
      std::ofstream(text, std::ios::binary) << "não é um backup";
      restore_.BackupFiles = {text};
    }
    CompileTrialBeside beside(restore_, Copy(), "/nao-existe/");
    const auto outcome = beside.Finish();

    EXPECT_EQ(outcome.trial.has_value(), c.backup) << outcome.failure;
    if (outcome.trial) {
      EXPECT_EQ(outcome.trial->checked, 3);
      EXPECT_TRUE(outcome.trial->refusals.empty());
      EXPECT_TRUE(outcome.trial->skipped.empty());
      EXPECT_EQ(outcome.failure, "");
    } else {
      EXPECT_NE(outcome.failure, "");
    }
    // Checked for both cases: the refused file must leave no copy behind either.
    EXPECT_EQ(outcome.leftOver, "");
    EXPECT_FALSE(AnythingAt(Copy()));
    EXPECT_FALSE(AnythingAt(restore_.Database)) << "the restore's own database is not the copy's";
  }
}

TEST_F(CompileTrialBesideTest, serverThatStopsAnswering_givesWayToTheOperationsStop) {
  restore_.BackupFiles = {backup_};
  CompileTrialBeside beside(restore_, Copy(), "/nao-existe/");
  own_->Stop();
  // The stop is requested on the ServerWait that restore_ shares with the trial. It has to come
  // before Finish, which runs on this same thread and would leave nobody to ask for it.
  restore_.Wait->RequestStop();
  const auto outcome = beside.Finish();

  EXPECT_FALSE(outcome.trial.has_value());
  EXPECT_NE(outcome.failure.find(" não responde há "), std::string::npos) << outcome.failure;
  EXPECT_NE(outcome.failure.find("a espera foi encerrada a pedido do operador"), std::string::npos)
      << outcome.failure;
  // The server is still stopped here, as only TearDown continues it, so the copy has to be gone
  // without the server's help.
  EXPECT_EQ(outcome.leftOver, "");
  EXPECT_FALSE(AnythingAt(Copy())) << "what the stopped server made of the copy is removed";
  EXPECT_FALSE(restore_.Wait->GivenUp()) << "the operation's own waits are its own";
}
