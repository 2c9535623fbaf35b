// BACKUP copies and deletes the database's file only once the server has let go of it, and holds
// it from the copy to the deletion: an administrator's commits made while BACKUP runs are never
// lost, a server that never lets go stops BACKUP with the database online, and a DATABASE that is
// a link acts on the file behind it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "support/MigrationFixture.h"
#include "support/OwnOldServer.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// An administrator's program that commits one row per fresh connection, through the server's own
// isql, until told to stop. An id goes to its list only once isql ended well, that is once the
// server acknowledged the commit.
class Writer {
 public:
  Writer(const ServerSettings& server, const std::string& database) : server_(server), database_(database) {}
  ~Writer() { Stop(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void Start() {
    if (pid_ > 0) return;
    const char* const loop =
        "i=0; while [ ! -e \"$1\" ]; do i=$((i + 1)); "
        "printf 'insert into escrita values (%d);\\ncommit;\\n' \"$i\" | \"$2\" -q -b \"$3\" >/dev/null 2>&1 "
        "&& echo \"$i\" >> \"$4\"; done";
    pid_ = StartWithCredentials(server_,
                                {"/bin/sh", "-c", loop, "writer", Path("parar"), Tool(server_, "isql"),
                                 Remote(server_, database_), Path("confirmados")},
                                "/dev/null", Path("saida"));
  }
  // One commit (id 0) made before the loop starts, waited for: the writer surely reaches the server.
  void CommitFirst() {
    const auto run =
        RunWithCredentials(server_, {Tool(server_, "isql"), "-q", "-b", Remote(server_, database_)},
                           "insert into escrita values (0);\ncommit;\n");
    if (run.exitCode == 0) scratch_.Write("confirmados", "0\n");
  }
  // Tells the loop to stop, waits for it to end, and gives the ids acknowledged.
  std::set<int> Stop() {
    if (pid_ > 0) {
      scratch_.Write("parar", "");
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    return std::filesystem::exists(scratch_.Path() / "confirmados")
               ? WholeNumbersIn(scratch_.Read("confirmados"))
               : std::set<int>{};
  }

 private:
  std::string Path(const char* name) const { return platform::FromPath(scratch_.Path() / name); }

  const ServerSettings& server_;
  std::string database_;
  TempFolder scratch_;
  int pid_ = -1;
};

// BACKUP from the 3.0 server (false) or from a real 2.5 server (true) of the test's own, since the
// refusals the writer meets can bring a 2.5 server down; the database made there.
class WriterDuringBackupTest : public MigrationTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MigrationTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    source_ = server_;
    if (GetParam()) {
      std::string whyNot;
      const auto old = FindOldTestServer(whyNot);
      if (!ServerOrSkip(old, whyNot)) return;
      own_ = std::make_unique<OwnOldServer>(*old);
      source_ = own_->Settings();
    }
    WriteSettings("localhost", std::to_string(source_.port), Database(), BackupFolder(), "ZARNEK.FBK");
    programSettings_.user = source_.user;
    programSettings_.password = source_.password;
    Restart();
  }

  std::set<int> Rows(const std::string& database) const {
    return WholeNumbersIn(test::Isql(source_, database, "select id from escrita;"));
  }
  // The rows of the backup file, restored by the source server's gbak into a scratch database.
  std::set<int> BackupRows(const std::string& restored) const {
    const auto result = RunWithCredentials(source_, {Tool(source_, "gbak"), "-c", "-se",
                                                     Remote(source_, "service_mgr"), BackupFile(), restored});
    if (result.exitCode != 0)
      throw std::runtime_error("gbak could not restore the backup:\n" + result.output);
    return Rows(restored);
  }

  std::unique_ptr<OwnOldServer> own_;
  ServerSettings source_;
};

}  // namespace

// The writer starts when BACKUP's log reaches each point: before the checks (its connections may
// make BACKUP refuse to start, or be ended by the shutdown), in single-user shutdown (the moment
// before the full shutdown), at the copy, before the backup service of the copy, during it, as it
// ends and at the deletion. Whatever BACKUP then does, no acknowledged commit is lost.
TEST_P(WriterDuringBackupTest, administratorCommitsDuringBackup_everyAcknowledgedCommitIsKept) {
  const char* const points[] = {"Banco de dados em shutdown monousuário",
                                "Copiando banco de dados",
                                "Registrados para o RESTORE",
                                "gbak:",
                                "gbak:closing file",
                                "Deletando banco de dados"};
  std::size_t acknowledged = 0;
  int run = 0;
  for (const char* point : points) {
    SCOPED_TRACE(point);
    ++run;
    test::CreateDatabase(source_, Database(), "create table escrita (id integer not null primary key);\n");
    console_ = RecordingConsole();
    console_.answer = true;
    Writer writer(source_, Database());
    console_.onLine = [&](const std::string& line) {
      if (line.find(point) == std::string::npos) return;
      // Before the checks BACKUP waits for a first commit, so that the writer really competes.
      if (run == 1) writer.CommitFirst();
      writer.Start();
    };
    const std::string message = Backup();
    console_.onLine = nullptr;
    const std::set<int> acked = writer.Stop();

    acknowledged += acked.size();

    std::set<int> kept;
    if (message.empty()) {
      // What RESTORE uses, the backup file, holds every commit; so does the way back.
      EXPECT_FALSE(Exists(Database()));
      kept = BackupRows(
          platform::FromPath(serverFolder_.Path() / ("RESTAURADO" + std::to_string(run) + ".FDB")));
      EXPECT_EQ(Rows(DatabaseCopy()), kept);
    } else {
      // Failed: the database is online, with what was committed to it.
      EXPECT_FALSE(LoggedStartingWith("............Arquivo deletado com sucesso")) << message;
      kept = Rows(Database());
      test::Isql(source_, Database(), "drop database;");
    }
    std::set<int> lost;
    std::set_difference(acked.begin(), acked.end(), kept.begin(), kept.end(),
                        std::inserter(lost, lost.end()));
    EXPECT_EQ(lost, std::set<int>{}) << acked.size() << " acknowledged; BACKUP: "
                                     << (message.empty() ? "concluído" : message);
    std::filesystem::remove_all(BackupFolder());
  }
  // The writer did reach the server (before the checks, at least): the runs proved something.
  EXPECT_GT(acknowledged, 0u);
}

INSTANTIATE_TEST_SUITE_P(Servers, WriterDuringBackupTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "firebird25" : "firebird30";
                         });

class FileHoldTest : public DatabaseMigrationTest {};

// A server that never lets go of the file (here this test keeps it open, as a 2.x server keeps the
// file of an attachment it still serves): BACKUP waits its 30 s, then stops with the database
// online, nothing copied or deleted, and says why.
TEST_F(FileHoldTest, serverNeverLetsGoOfTheFile_backupStopsWithTheDatabaseOnlineAndNothingDeleted) {
  WriteUsualSettings();
  int kept = -1;
  console_.onLine = [&](const std::string& line) {
    if (kept < 0 && line.find("Banco de dados em shutdown monousuário") != std::string::npos)
      kept = open(Database().c_str(), O_RDONLY | O_CLOEXEC);
  };
  const std::string message = Backup();
  console_.onLine = nullptr;
  ASSERT_GE(kept, 0);
  close(kept);

  EXPECT_EQ(message.rfind("O servidor ainda mantém aberto o arquivo " + Database() + " (aberto por ", 0), 0u)
      << message;
  EXPECT_NE(message.find("(pid " + std::to_string(getpid()) + ")"), std::string::npos) << message;
  EXPECT_NE(message.find("30 s depois de fechar o banco de dados a todos. Nada foi copiado nem apagado."),
            std::string::npos)
      << message;
  EXPECT_FALSE(LoggedStartingWith("............Copiando banco de dados"));
  EXPECT_FALSE(LoggedStartingWith("............Arquivo deletado com sucesso"));
  EXPECT_FALSE(Exists(DatabaseCopy()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  ExpectDatabaseOnline();
}

// DATABASE names a link: the file behind it is copied and deleted, the link stays and leads
// nowhere until RESTORE creates the database through it where it was.
TEST_F(FileHoldTest, databaseIsALink_theFileBehindItIsDeletedAndRestoreCreatesItThereAgain) {
  const std::string folder = platform::FromPath(serverFolder_.Path() / "DADOS");
  std::filesystem::create_directory(folder);
  LetServerUse(folder);
  const std::string real = folder + "/ZARNEK.FDB";
  std::filesystem::rename(Database(), real);
  std::filesystem::create_symlink(real, Database());
  WriteUsualSettings();

  ASSERT_EQ(Backup(), "");
  EXPECT_TRUE(Logged("............O banco de dados " + Database() + " é um link para " + real +
                     "; o link fica, e o RESTORE cria o banco de dados de novo em " + real +
                     ".................."));
  EXPECT_TRUE(Logged("............Arquivo deletado com sucesso.................."));
  EXPECT_FALSE(Exists(real));
  EXPECT_TRUE(std::filesystem::is_symlink(Database()));
  EXPECT_EQ(WholeNumbersIn(Isql(DatabaseCopy(), "select id from clientes;")), (std::set<int>{1, 2}));

  console_ = RecordingConsole();
  ASSERT_EQ(Restore(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(Database()));
  EXPECT_TRUE(std::filesystem::is_regular_file(real));
  ExpectDatabaseOnline();
}
