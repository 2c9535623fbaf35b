// BACKUP works on the database alone: refused while anyone else is connected, no commit can
// reach the database from the backup to its deletion, the database is back online after any
// failure, and the copy never replaces an earlier complete one with a partial one.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/DatabaseAttachment.h"
#include "platform/Files.h"
#include "support/MigrationFixture.h"
#include "support/SmallFileSystem.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// CLIENTES starts with two rows and ESCRITA with none, which the counts file test relies on (2 and
// 0). The primary key of ESCRITA refuses a repeated id, so each insert into it needs a fresh one.
const char* const kTables =
    "create table clientes (id integer primary key, nome varchar(40));\n"
    "create table escrita (id integer not null primary key);\n"
    "insert into clientes values (1, 'ANA');\ninsert into clientes values (2, 'JOÃO');\n";

class ExclusiveBackupTest : public DatabaseMigrationTest {
 protected:
  ExclusiveBackupTest() : DatabaseMigrationTest(kTables) {}

  // Whether `writer` committed an insert of `id` (isql ends with 0 only then).
  bool Commit(const ServerSettings& writer, int id) const {
    // With -b isql stops at its first error and ends with a nonzero code, so a refused connection,
    // a refused insert and a failed commit all give false here.
    return RunWithCredentials(writer, {"isql-fb", "-q", "-b", Remote(writer, Database())},
                              "insert into escrita values (" + std::to_string(id) + ");\ncommit;\n")
               .exitCode == 0;
  }
};

}  // namespace

TEST_F(ExclusiveBackupTest, anotherConnectionHoldsTheDatabase_refusedNamingItNothingChanged) {
  WriteUsualSettings();
  firebird::ClientLibraryLoader loader(program_.WithSeparator());
  // The attachment stays open until the test returns, so it is held through the whole of Backup()
  // and also while the database is checked at the end.
  firebird::DatabaseAttachment holder(loader.Current(), Remote(server_, Database()), server_.user,
                                      server_.password);

  const std::string message = Backup();

  EXPECT_NE(message.find("está em uso"), std::string::npos) << message;
  EXPECT_NE(message.find("usuário " + server_.user), std::string::npos) << message;
  EXPECT_NE(message.find("test_operations_backup_restore"), std::string::npos) << message;
  EXPECT_NE(message.find("endereço "), std::string::npos) << message;
  // An assertion that ends the test, since front() on an empty list would be undefined.
  ASSERT_EQ(console_.lines.size(), 1u);  // the server's version only
  EXPECT_EQ(console_.lines.front().rfind("............Servidor Firebird: ", 0), 0u) << console_.lines.front();
  EXPECT_FALSE(Exists(BackupFile()));
  EXPECT_FALSE(Exists(DatabaseCopy()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  ExpectDatabaseOnline();
}

// The writer commits before BACKUP, then tries again at each phase of it: during the copy, during
// the backup service, just before the deletion, and after BACKUP.
TEST_F(ExclusiveBackupTest, writerDuringBackup_everyCommitRefusedAndEveryEarlierOneInTheBackup) {
  WriteUsualSettings();
  // The business system's own account; the administrator's is the one BACKUP uses.
  ServerSettings writerAccount = server_;
  writerAccount.user = "ZELVANO_ESCRITOR";
  writerAccount.password = "escreve1";
  const std::string users = platform::FromPath(serverFolder_.Path() / "USUARIOS.FDB");
  // The account is made through a scratch database, not the one under test: BACKUP deletes that
  // one, and dropping the user afterwards still needs a database to connect to.
  CreateDatabase(users, "create or alter user ZELVANO_ESCRITOR password 'escreve1';\n");
  // Dropping the account in a destructor covers the early returns of the ASSERT macros too. The
  // reference to server_ stays valid because the fixture outlives the test body.
  struct DropUser {
    const ServerSettings& server;
    std::string database;
    ~DropUser() {
      RunWithCredentials(server, {"isql-fb", "-q", Remote(server, database)},
                         "drop user ZELVANO_ESCRITOR;\n");
    }
  } dropUser{server_, users};
  // Without this grant each insert would be refused for want of rights, and the refusals during
  // BACKUP would prove nothing.
  Isql(Database(), "grant insert on escrita to user ZELVANO_ESCRITOR;\ncommit;\n");
  // These commits show that the account can write while BACKUP is not running, and give the exact
  // rows the backup must hold.
  for (int id = 1; id <= 3; ++id)
    ASSERT_TRUE(Commit(writerAccount, id)) << "commit " << id << " before BACKUP";
  console_.answer = true;  // the writer's account is one of the findings BACKUP asks about

  std::vector<std::string> acknowledgedDuring;
  std::vector<std::string> tried;
  // Ids from 100 up stay clear of rows 1 to 3, so a commit that slipped into the backup would show
  // as an extra id.
  int next = 100;
  const auto tryCommit = [&](const std::string& phase) {
    tried.push_back(phase);
    // The id advances even when the commit is refused. The four attempts use 100 to 103, and none
    // can fail merely because its key was taken.
    if (Commit(writerAccount, next++)) acknowledgedDuring.push_back(phase);
  };
  // The commit is tried inside the callback, so BACKUP stands at that log line until isql has
  // ended.
  console_.onLine = [&](const std::string& line) {
    if (line.find("Copiando banco de dados") != std::string::npos) tryCommit("copy");
    // The copy phase leaves one entry in tried, so the first gbak line after it matches. That
    // attempt makes the size 2, and the many gbak lines that follow are skipped.
    if (line.rfind("gbak:", 0) == 0 && tried.size() == 1) tryCommit("backup");
    if (line.find("Deletando banco de dados") != std::string::npos) tryCommit("deletion");
  };
  const std::string message = Backup();
  // The callback refers to locals of this test, so it is cleared before they go out of scope.
  console_.onLine = nullptr;
  tryCommit("after");

  ASSERT_EQ(message, "");
  EXPECT_EQ(tried, (std::vector<std::string>{"copy", "backup", "deletion", "after"}));
  EXPECT_EQ(acknowledgedDuring, std::vector<std::string>{}) << "commits that went through";
  EXPECT_FALSE(Exists(Database()));
  const std::string restored = platform::FromPath(serverFolder_.Path() / "RESTORED.FDB");
  GbakRestore(BackupFile(), restored);
  // Equality of the sets catches both a lost row and one that should not have got in.
  EXPECT_EQ(WholeNumbersIn(Isql(restored, "select id from escrita;")), (std::set<int>{1, 2, 3}));
}

TEST_F(ExclusiveBackupTest, refusedBackupNames_errorBoxBeforeAnythingStarts) {
  std::filesystem::create_directory(BackupFolder());
  LetServerUse(BackupFolder());
  // A hard link is the same file under an unrelated name, so comparing paths would not reveal that
  // the backup would overwrite the database.
  std::filesystem::create_hard_link(Database(), BackupFolder() + "/LIGADO.FBK");
  const std::string folder = platform::FromPath(serverFolder_.Path());
  const struct {
    std::string localbackup;
    std::string backupName;
    const char* reason;
  } cases[] = {
      {BackupFolder(), "BDZARNEK.FDB", "BDZARNEK.FDB"},
      {BackupFolder(), "bdzarnek.fdb", "BDZARNEK.FDB"},
      {BackupFolder(), "BdZarnek.Fdb", "BDZARNEK.FDB"},
      {folder, "ZARNEK.FDB", "é o próprio banco de dados"},
      {folder + "/BACKUP/..", "ZARNEK.FDB", "é o próprio banco de dados"},
      {BackupFolder(), "LIGADO.FBK", "é o próprio banco de dados"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.localbackup + " " + c.backupName);
    WriteSettings("localhost", std::to_string(server_.port), Database(), c.localbackup, c.backupName);
    Restart();
    const std::string message = Backup();
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(operations_->Backup().LastCall().serviceName, "");
    // Not even the server's version is logged, unlike the refusal for a database in use, which
    // comes after that line.
    EXPECT_TRUE(console_.lines.empty());
    EXPECT_FALSE(Exists(DatabaseCopy()));
    ExpectDatabaseOnline();
  }
  // DATABASE that is the copy's name: the copy would be made over the database itself.
  std::filesystem::create_hard_link(Database(), DatabaseCopy());
  WriteSettings("localhost", std::to_string(server_.port), DatabaseCopy(), BackupFolder(), "ZARNEK.FBK");
  Restart();
  const std::string message = Backup();
  EXPECT_NE(message.find("é a própria cópia"), std::string::npos) << message;
  EXPECT_EQ(operations_->Backup().LastCall().serviceName, "");
  EXPECT_TRUE(console_.lines.empty());
  // Both names must still lead to one file; a copy put in place under either name would have
  // separated them.
  EXPECT_TRUE(std::filesystem::equivalent(DatabaseCopy(), Database()));
  ExpectDatabaseOnline();
}

TEST_F(ExclusiveBackupTest, countsFileBesideTheBackup_tablesServerAndDate) {
  WriteUsualSettings();
  ASSERT_EQ(Backup(), "");
  const std::string counts = FileBytes(BackupFile() + ".tabelas");
  EXPECT_EQ(counts.rfind("# servidor: ", 0), 0u) << counts;
  EXPECT_NE(counts.find("Firebird 3."), std::string::npos) << counts;
  EXPECT_NE(counts.find("\r\n# data: 20"), std::string::npos) << counts;
  // The line ends on both sides make this a match of the whole line: a count of 20 would not pass
  // for 2.
  EXPECT_NE(counts.find("\r\nCLIENTES\t2\r\n"), std::string::npos) << counts;
  EXPECT_NE(counts.find("\r\nESCRITA\t0\r\n"), std::string::npos) << counts;
}

TEST_F(ExclusiveBackupTest, copyBarShowsTheBytesThenIsPutBack) {
  WriteUsualSettings();
  console_.SetProgressMaximum(100);
  console_.SetProgressPosition(40);
  // The two changes made above are already recorded; counting from here leaves only those BACKUP
  // makes.
  const std::size_t before = console_.progress.size();
  // The size is read now because a successful BACKUP deletes the file.
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(Database()));
  ASSERT_EQ(Backup(), "");
  using Change = RecordingConsole::ProgressChange;
  const std::vector<Change> changes(console_.progress.begin() + static_cast<long>(before),
                                    console_.progress.end());
  // Two changes are checked from the front and three from the back, so with five or more the
  // indexes neither overlap nor wrap below zero. The steps in between are left free.
  ASSERT_GE(changes.size(), 5u);
  EXPECT_EQ(changes[0], (Change{BarChange::MaximumSet, size}));
  EXPECT_EQ(changes[1], (Change{BarChange::PositionSet, 0}));
  EXPECT_EQ(changes[changes.size() - 3], (Change{BarChange::PositionSet, size}));
  EXPECT_EQ(changes[changes.size() - 2], (Change{BarChange::MaximumSet, 100}));
  EXPECT_EQ(changes.back(), (Change{BarChange::PositionSet, 40}));
}

TEST_F(ExclusiveBackupTest, copyToAFullFileSystem_earlierCopyKeptByteForByteAndErrorBox) {
  if (geteuid() != 0) GTEST_SKIP() << "Needs root to mount a small file system for the backup folder.";
  std::filesystem::create_directory(BackupFolder());
  // The mount hides the folder beneath it, so the server is given access only afterwards, to the
  // mounted one.
  const test::SmallFileSystem small(BackupFolder());
  if (!small.Mounted()) GTEST_SKIP() << "Could not mount a tmpfs here.";
  LetServerUse(BackupFolder());
  const std::string earlier(300 * 1024, 'E');
  // The temporary stream closes at the end of the statement, so all 307200 bytes are written
  // before BACKUP starts.
  std::ofstream(DatabaseCopy(), std::ios::binary) << earlier;
  // A database larger than the room left.
  Isql(Database(),
       "set term ^;\nexecute block as declare i integer = 0; begin while (i < 3000) do begin\n"
       "insert into escrita values (:i + 100); i = i + 1; end end^\nset term ;^\ncommit;\n");
  ASSERT_GT(std::filesystem::file_size(Database()), 1u << 20);
  WriteUsualSettings();
  console_.answer = true;  // the operator goes on although the room is short

  const std::string message = Backup();

  EXPECT_EQ(console_.questions.size(), 1u);
  EXPECT_NE(message.find("não há espaço livre no disco"), std::string::npos) << message;
  EXPECT_EQ(console_.lines.back(), "............Erro ao copiar arquivo..................");
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
  EXPECT_TRUE(FileBytes(DatabaseCopy()) == earlier) << "the earlier copy changed";
  EXPECT_FALSE(Exists(DatabaseCopy() + ".parcial"));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  ExpectDatabaseOnline();
}
