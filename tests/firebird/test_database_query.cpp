// The database attachment and read-only queries against the real server, and the program's
// handling of SIGTERM after the client library has been loaded and called.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "firebird/ClientApi.h"
#include "firebird/ClientLibraryLoader.h"
#include "firebird/ReadOnlyQuery.h"
#include "platform/Files.h"
#include "support/FirebirdTestServer.h"
#include "support/RaisedError.h"

using namespace zelvano;
using namespace zelvano::firebird;

namespace {

class DatabaseQueryTest : public test::FirebirdTest {
 protected:
  void SetUp() override {
    FirebirdTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    database_ = platform::FromPath(serverFolder_.Path() / "CONSULTA.FDB");
    CreateDatabase(
        database_,
        "create table t (c char(5), v varchar(10), s smallint, i integer, b bigint, n numeric(9, 2), "
        "d date);\n"
        "insert into t values ('AB', 'ação', -7, 70000, 9000000000, 1.5, '2024-01-02');\n"
        "insert into t values (null, null, null, null, null, null, null);\n"
        "create table b (k integer, x blob sub_type text character set utf8, y blob sub_type binary);\n"
        "insert into b values (1, 'ação', null);\n"
        "insert into b values (2, 'ção-', null);\n"
        "insert into b values (3, null, null);\n"
        "commit;\n" +
            LongText());
  }
  // 6 * 2^14 bytes in row 2: several of the client's segments.
  static std::string LongText() {
    std::string doubling;
    for (int i = 0; i < 14; ++i) doubling += "update b set x = x || x where k = 2;\n";
    return doubling;
  }
  static std::string LongValue() {
    std::string value;
    for (int i = 0; i < 1 << 14; ++i) value += "ção-";
    return value;
  }
  DatabaseAttachment Attach() {
    return DatabaseAttachment(loader_.Current(), test::Remote(server_, database_), server_.user,
                              server_.password);
  }

  ClientLibraryLoader loader_{"/nao-existe/"};
  std::string database_;
};

}  // namespace

TEST_F(DatabaseQueryTest, textAndWholeNumberColumns_readAsTextNumbersAndNulls) {
  auto attachment = Attach();
  const auto rows = ReadOnlyQuery(attachment, "select c, v, s, i, b from t order by i nulls last");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (Row{std::string("AB"), std::string("ação"), std::int64_t{-7}, std::int64_t{70000},
                          std::int64_t{9000000000}}));
  EXPECT_EQ(rows[1],
            (Row{std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}}));
  EXPECT_EQ(CellText(rows[0][4]), "9000000000");
  EXPECT_EQ(CellInteger(rows[1][3]), 0);
}

TEST_F(DatabaseQueryTest, textBlobs_readWholeOrCutAtAWholeCharacter) {
  auto attachment = Attach();
  const auto rows = ReadOnlyQuery(attachment, "select x from b order by k");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0], Cell(std::string("ação")));
  EXPECT_EQ(CellText(rows[1][0]), LongValue());
  EXPECT_EQ(rows[2][0], Cell(std::monostate{}));
  // "ção-" is C3 A7 C3 A3 6F 2D.
  const struct {
    std::size_t limit;
    std::string text;
  } kCuts[] = {{1, ""}, {2, "ç"}, {3, "ç"}, {4, "çã"}, {6, "ção-"}, {7, "ção-"}, {8, "ção-ç"}};
  for (const auto& cut : kCuts) {
    const auto cutRows = ReadOnlyQuery(attachment, "select x from b where k = 2", cut.limit);
    ASSERT_EQ(cutRows.size(), 1u);
    EXPECT_EQ(CellText(cutRows[0][0]), cut.text) << cut.limit;
  }
}

TEST_F(DatabaseQueryTest, manyColumnsAndNoRows) {
  auto attachment = Attach();
  std::string columns;
  for (int i = 0; i < 20; ++i) columns += (i ? ", " : "") + std::to_string(i);
  const auto rows = ReadOnlyQuery(attachment, "select " + columns + " from rdb$database");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 20u);
  EXPECT_EQ(CellInteger(rows[0][19]), 19);
  EXPECT_TRUE(ReadOnlyQuery(attachment, "select i from t where 1 = 0").empty());
}

TEST_F(DatabaseQueryTest, columnOfAnotherType_orBadStatement_orWrite_raises) {
  auto attachment = Attach();
  for (const char* sql : {"select n from t", "select d from t", "select y from b", "select nada from t",
                          "insert into t (i) values (1)"}) {
    EXPECT_THROW(ReadOnlyQuery(attachment, sql), std::runtime_error) << sql;
  }
  EXPECT_NE(Isql(database_, "select count(*) from t;").find("2"), std::string::npos);
}

// Each statement is undone before the next: the same table is made twice, a refused statement
// leaves the next one working, and nothing is left once the run ends. A change the server accepts
// as a statement and refuses only at the commit (a table a view reads) is refused too.
TEST_F(DatabaseQueryTest, trialRun_eachStatementUndoneAtOnce_nothingKept) {
  Isql(database_, "create view vt as select i from t;\ncommit;\n");
  {
    auto attachment = Attach();
    TrialRun trial(attachment);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(trial.Refusal("create table novo (a integer)"), "") << i;
      EXPECT_EQ(trial.Refusal("insert into t (i) values (" + std::to_string(i) + ")"), "") << i;
    }
    EXPECT_NE(trial.Refusal("alter table t add nada_existe integer references nenhuma (x)"), "");
    EXPECT_NE(trial.Refusal("select nada from t"), "");
    EXPECT_EQ(trial.Refusal("alter table t add extra integer"), "");
    EXPECT_EQ(trial.Refusal("alter table t add extra integer"), "");
    const std::string dropped = trial.Refusal("drop table t");
    EXPECT_NE(dropped.find("dependencies"), std::string::npos) << dropped;
  }
  const std::string left =
      Isql(database_,
           "select count(*) || ' linhas' from t;\n"
           "select count(*) || ' tabelas novas' from rdb$relations where rdb$relation_name = 'NOVO';\n"
           "select count(*) || ' colunas novas' from rdb$relation_fields where rdb$field_name = 'EXTRA';");
  EXPECT_NE(left.find("2 linhas"), std::string::npos) << left;
  EXPECT_NE(left.find("0 tabelas novas"), std::string::npos) << left;
  EXPECT_NE(left.find("0 colunas novas"), std::string::npos) << left;
  EXPECT_NE(Isql(database_, "select count(i) || ' valores' from vt;").find("1 valores"), std::string::npos);
  const std::string limbo = test::RunWithCredentials(server_, {test::Tool(server_, "gfix"), "-list",
                                                               test::Remote(server_, database_)})
                                .output;
  EXPECT_EQ(limbo, "") << "a prepared transaction left in limbo";
}

// Together, then alone what that refuses: each refusal is the statement's own, a refusal at the
// commit included, and the statements that pass are told apart from it.
TEST_F(DatabaseQueryTest, trialRunOfMany_eachRefusalItsOwn_nothingKept) {
  Isql(database_, "create view vt as select i from t;\ncommit;\n");
  {
    auto attachment = Attach();
    TrialRun trial(attachment);
    const std::vector<std::string> statements = {"alter view vt (i) as select i from t", "select nada from t",
                                                 "alter view vt (i) as select i from t where 1 = 1",
                                                 "drop table t", "create table novo (a integer)"};
    for (const bool withTheDrop : {false, true}) {
      auto run = statements;
      if (!withTheDrop) run.erase(run.begin() + 3);
      const auto refusals = trial.Refusals(run);
      ASSERT_EQ(refusals.size(), run.size());
      for (std::size_t i = 0; i < run.size(); ++i) {
        const bool refused = run[i] == "select nada from t" || run[i] == "drop table t";
        EXPECT_EQ(refusals[i].empty(), !refused) << run[i] << "\n" << refusals[i];
      }
    }
  }
  EXPECT_NE(Isql(database_,
                 "select count(*) || ' tabelas novas' from rdb$relations where rdb$relation_name = "
                 "'NOVO';\nselect count(i) || ' valores' from vt;")
                .find("0 tabelas novas"),
            std::string::npos);
}

// One row of every column, of any type: a table whose row the server cannot give is refused.
TEST_F(DatabaseQueryTest, firstRowRefusal_readsAnyColumns_refusesWhatTheServerCannotGive) {
  auto attachment = Attach();
  const struct {
    const char* sql;
    const char* refusal;  // part of the server's message; empty: read
  } kCases[] = {
      {"select first 1 * from t", ""},
      {"select first 1 * from b", ""},
      {"select first 1 * from t where 1 = 0", ""},
      {"select first 1 cast(v as integer) from t", "conversion error"},
      {"select first 1 * from nenhuma", "Table unknown"},
  };
  for (const auto& each : kCases) {
    const std::string refusal = FirstRowRefusal(attachment, each.sql);
    if (*each.refusal == 0) {
      EXPECT_EQ(refusal, "") << each.sql;
    } else {
      EXPECT_NE(refusal.find(each.refusal), std::string::npos) << each.sql << "\n" << refusal;
    }
  }
}

TEST_F(DatabaseQueryTest, dropRemovesTheDatabase) {
  auto attachment = Attach();
  attachment.Drop();
  EXPECT_FALSE(std::filesystem::exists(database_));
}

TEST_F(DatabaseQueryTest, wrongPassword_raisesTheLibrarysText) {
  const auto error = test::RaisedError<std::runtime_error>([&] {
    DatabaseAttachment(loader_.Current(), test::Remote(server_, database_), server_.user, "errada");
  });
  EXPECT_NE(error.find("password"), std::string::npos) << "attached with a wrong password? " << error;
}

TEST(ClientSignalsTest, afterTheClientIsLoadedAndCalled_sigtermStillEndsAnIdleProgram) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    // The client installs its handlers at its first call, here an attach that fails.
    ClientLibraryLoader loader("/nao-existe/");
    const auto& library = loader.Current();
    ISC_STATUS_ARRAY status{};
    isc_db_handle database = 0;
    library.Api().attachDatabase(status, 0, "localhost/1:/nao/existe.fdb", &database, 0, nullptr);
    const char called = 'c';
    if (write(ready[1], &called, 1) != 1) _exit(2);
    for (;;) pause();
  }
  close(ready[1]);
  ASSERT_GT(child, 0);
  // The signal goes only once the client has been called.
  char called = 0;
  const ssize_t got = read(ready[0], &called, 1);
  close(ready[0]);
  if (got != 1) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    FAIL() << "the child ended before it called the client library";
  }
  ASSERT_EQ(kill(child, SIGTERM), 0);
  int status = 0;
  pid_t ended = 0;
  for (int wait = 0; wait < 200 && ended == 0; ++wait) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "SIGTERM did not end the program within 10 s";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

// The first call the program makes through a 3.0 client (for its signal handlers) leaves the
// client's embedded engine unloaded: every copy of the client in the process shares that engine,
// and its exit handler then frees what the first copy's own shutdown uses, a crash at exit.
TEST(ClientSignalsTest, loadingTheClient_startsNoEmbeddedEngine) {
  const pid_t child = fork();
  if (child == 0) {
    ClientLibraryLoader loader("/nao-existe/");
    if (loader.Current().MajorVersion() < 3) _exit(2);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
      if (line.find("libEngine12") != std::string::npos) _exit(1);
    _exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_NE(WEXITSTATUS(status), 2) << "the system's client is not a 3.0 client";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the embedded engine was loaded";
}
