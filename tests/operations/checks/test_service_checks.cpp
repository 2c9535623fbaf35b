// The checks before BACKUP's and RESTORE's service starts, on the real server: names Firebird 3.0
// reserves, room on a small file system, and what RESTORE refuses before the service.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "platform/Files.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// One user object of each kind named with a word Firebird 3.0 reserves, quoted as 3.0 needs.
const char* const kReservedNames =
    "create domain \"BOOLEAN\" as smallint;\n"
    "create table \"ROW\" (id integer);\n"
    "alter table clientes add \"OFFSET\" integer;\n"
    "create view \"OVER\" as select id from clientes;\n"
    "create sequence \"TRUE\";\n"
    "create exception \"UNKNOWN\" 'erro';\n"
    "set term ^;\n"
    "create procedure \"RETURN\" (\"SCROLL\" integer) returns (total integer) as begin total = 1; suspend; "
    "end^\n"
    "create trigger \"DELETING\" for clientes before insert as begin end^\n"
    "set term ;^\n";

// One entry for each object in kReservedNames, in the words of the log and the question. The
// procedure's other parameter, total, is not reserved and so has no entry.
const std::vector<std::string> kReported = {
    "tabela ROW",
    "view OVER",
    "coluna CLIENTES.OFFSET",
    "procedure RETURN",
    "parâmetro RETURN.SCROLL",
    "trigger DELETING",
    "generator TRUE",
    "exceção UNKNOWN",
    "domínio BOOLEAN",
};

// The line that must close the log when the operator declines; tests compare it with the last
// line, so nothing may be logged after it.
const char* const kStopped =
    "............Operação interrompida pelo operador; nada foi alterado..................";

// A tmpfs of `bytes` mounted over `folder` for the life of the object, handed to the server.
class SmallFileSystem {
 public:
  // A failed mount does not throw: the reason stays in whyNot_ and the test skips itself with it,
  // since a machine may forbid mounting even to root.
  SmallFileSystem(const std::string& folder, std::uint64_t bytes) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0770";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      // errno is read before another system call can overwrite it.
      whyNot_ = std::string("tmpfs could not be mounted: ") + std::strerror(errno);
      return;
    }
    // Set after the mount succeeded, so the destructor never unmounts something this object did
    // not mount.
    mounted_ = true;
    // This has to follow the mount: the new file system hides the directory below it, along with
    // rights granted there earlier.
    LetServerUse(folder_);
  }
  ~SmallFileSystem() {
    // The lazy unmount detaches the folder even while the server still holds a file open on it,
    // where a plain one would fail as busy.
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  const std::string& whyNot() const { return whyNot_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string whyNot_;
};

class ServiceChecksTest : public DatabaseMigrationTest {
 protected:
  // After an operation the operator stopped: the database online and whole, nothing backed up.
  void ExpectBackupStoppedNothingChanged() const {
    // Declining ends with this line last, no backup file, no database copy and no completed mark,
    // and the database must still accept connections.
    EXPECT_EQ(console_.lines.back(), kStopped);
    EXPECT_FALSE(Exists(BackupFile()));
    EXPECT_FALSE(Exists(DatabaseCopy()));
    EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
    ExpectDatabaseOnline();
  }

  // Returns the reason instead of skipping here, because GTEST_SKIP leaves just the function it
  // stands in; the test body has to call it. An empty text means that the test may run.
  static std::string SkipUnlessRoot() {
    return geteuid() == 0 ? std::string() : "Mounting a small file system needs root.";
  }
};

}  // namespace

TEST_F(ServiceChecksTest, reservedNamesOperatorSaysNao_eachLoggedAndAskedNothingChanged) {
  Isql(Database(), kReservedNames);
  WriteUsualSettings();

  // Stopping at the operator's word is not an error, so the message is empty although no backup
  // was made.
  EXPECT_EQ(RunOperation(&ServiceOperations::RunBackup), "");

  // An assertion that ends the test, since questions[0] is read below. All nine names must share
  // this one question.
  ASSERT_EQ(console_.questions.size(), 1u);
  for (const auto& name : kReported) {
    EXPECT_TRUE(Logged("Nome reservado no Firebird 3.0: " + name)) << name;
    // The line break and dash tie the name to the start of a list item, so a match in the middle
    // of another item does not count.
    EXPECT_NE(console_.questions[0].find("\n- " + name), std::string::npos) << console_.questions[0];
  }
  // The count catches extra reports: with each expected name already found, nine lines leave no
  // room for an ordinary name such as CLIENTES.
  EXPECT_EQ(std::count_if(console_.lines.begin(), console_.lines.end(),
                          [](const std::string& line) { return line.rfind("Nome reservado", 0) == 0; }),
            static_cast<long>(kReported.size()));
  ExpectBackupStoppedNothingChanged();
}

TEST_F(ServiceChecksTest, reservedNamesOperatorSaysSim_backupGoesOnAndCompletes) {
  Isql(Database(), kReservedNames);
  WriteUsualSettings();
  console_.answer = true;

  // The attachment that read the names is closed: nothing else holds the database at the shutdown.
  ASSERT_EQ(RunOperation(&ServiceOperations::RunBackup), "");

  EXPECT_EQ(console_.questions.size(), 1u);
  EXPECT_TRUE(Logged("............O operador decidiu continuar.................."));
  EXPECT_TRUE(Exists(BackupFile()));
  // A completed backup takes the database away from its original path, so its absence here is part
  // of success.
  EXPECT_FALSE(Exists(Database()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
}

TEST_F(ServiceChecksTest, cleanDatabase_noNameReportedNoQuestion) {
  // Quoted names that are not reserved, and reserved words only in lower case (never met unquoted).
  Isql(Database(), "create table \"Row\" (\"offset\" integer, \"ROWS\" integer);\n");
  WriteUsualSettings();

  ASSERT_EQ(RunOperation(&ServiceOperations::RunBackup), "");

  EXPECT_TRUE(console_.questions.empty());
  EXPECT_FALSE(LoggedStartingWith("Nome reservado"));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
}

TEST_F(ServiceChecksTest, backupFolderOnASmallFileSystem_asksOnlyWhenTwiceTheDatabaseDoesNotFit) {
  if (const auto why = SkipUnlessRoot(); !why.empty()) GTEST_SKIP() << why;
  // The rooms below are derived from the real size. For a database of 1000 KB they are 100, 1500
  // and 10000 KB against the 2000 KB wanted, so the first two ask and the third does not.
  const auto database = std::filesystem::file_size(Database());
  const struct {
    const char* name;
    std::uint64_t room;
    bool answer;
    bool asks;
    bool completes;
  } cases[] = {
      {"tenth of the database, Não", database / 10, false, true, false},
      {"backup and copy fit, not twice the database, Sim", database + database / 2, true, true, true},
      {"ten times the database", database * 10, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case that completed has removed the database, so it is made again; after the declined
    // first case it is still there.
    if (!Exists(Database())) CreateDatabase(Database(), kClientes);
    // Declared inside the loop so that each case unmounts its file system at the end and the next
    // starts on an empty one.
    SmallFileSystem small(BackupFolder(), c.room);
    if (!small.whyNot().empty()) GTEST_SKIP() << small.whyNot();
    WriteUsualSettings();
    console_ = RecordingConsole();
    // Set after the console is replaced, which would otherwise wipe the answer.
    console_.answer = c.answer;

    const std::string message = RunOperation(&ServiceOperations::RunBackup);

    EXPECT_EQ(message, "");
    ASSERT_EQ(console_.questions.size(), c.asks ? 1u : 0u);
    if (c.asks) {
      EXPECT_NE(console_.questions[0].find("Pode faltar espaço em " + BackupFolder()), std::string::npos)
          << console_.questions[0];
      EXPECT_TRUE(LoggedStartingWith("............Pouco espaço em " + BackupFolder()));
    }
    if (c.completes) {
      EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
      EXPECT_FALSE(Exists(Database()));
    } else {
      ExpectBackupStoppedNothingChanged();
    }
  }
}

// Rows that the backup cannot compress away, so that its size outgrows a file system's block.
const char* const kItens =
    "create table itens (id integer, codigo char(36));\n"
    "set term ^;\n"
    "execute block as declare i integer = 0; begin while (i < 2000) do begin\n"
    "  insert into itens values (:i, uuid_to_char(gen_uuid())); i = i + 1; end end^\n"
    "set term ;^\n";

class RestoreChecksTest : public ServiceChecksTest {
 protected:
  void SetUp() override {
    ServiceChecksTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the lines below would run without a usable server.
    if (IsSkipped() || HasFailure()) return;
    // The rows must be added before the backup is taken, because they are what makes its file
    // large enough for the small file system test.
    Isql(Database(), kItens);
    BackUpForRestore();
  }

  // The service's own output reaches the log with this prefix, so its absence shows that a refusal
  // came before the service.
  bool ServiceStarted() const { return LoggedStartingWith("gbak:"); }
};

TEST_F(RestoreChecksTest, againstTheThreeZeroServer_versionLoggedAndRestoreCompletes) {
  ASSERT_EQ(RunOperation(&ServiceOperations::RunRestore), "");
  ASSERT_GT(console_.lines.size(), 1u);
  // The version line must be the first of the log, ahead of the service's output.
  EXPECT_EQ(console_.lines[0].rfind("............Servidor Firebird: ", 0), 0u) << console_.lines[0];
  EXPECT_NE(console_.lines[0].find("Firebird 3."), std::string::npos) << console_.lines[0];
  EXPECT_TRUE(console_.questions.empty());
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1u);
}

TEST_F(RestoreChecksTest, databaseAlreadyAtTheTarget_refusedNamingItBeforeTheService) {
  CreateDatabase(Database(), "create table outra (id integer);\ninsert into outra values (42);\n");

  const std::string message = RunOperation(&ServiceOperations::RunRestore);

  EXPECT_NE(message.find("Já existe um banco de dados em " + Database()), std::string::npos) << message;
  EXPECT_FALSE(ServiceStarted());
  // Reading 42 back shows that the database found at the target was left as it was, not just that
  // a file is still there.
  EXPECT_NE(Isql(Database(), "select id from outra;").find("42"), std::string::npos);
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}

TEST_F(RestoreChecksTest, backupFileMissing_refusedNamingItBeforeTheService) {
  // Renamed and not deleted, so the backup folder itself still exists and just the named file is
  // missing.
  std::filesystem::rename(BackupFile(), BackupFile() + ".outro");

  const std::string message = RunOperation(&ServiceOperations::RunRestore);

  EXPECT_NE(message.find("O arquivo de backup " + BackupFile() + " não foi encontrado"), std::string::npos)
      << message;
  EXPECT_FALSE(ServiceStarted());
  EXPECT_FALSE(Exists(Database()));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}

TEST_F(RestoreChecksTest, targetOnASmallFileSystemOperatorSaysNao_stoppedBeforeTheService) {
  if (const auto why = SkipUnlessRoot(); !why.empty()) GTEST_SKIP() << why;
  const std::string folder = platform::FromPath(serverFolder_.Path() / "DADOS");
  const auto backup = std::filesystem::file_size(BackupFile());
  // The file system is given the size of the backup, which has to span several blocks for that
  // size to mean something.
  ASSERT_GT(backup, 16u * 1024);
  SmallFileSystem small(folder, backup);
  if (!small.whyNot().empty()) GTEST_SKIP() << small.whyNot();
  // The target moves to the small folder while the backup stays in its usual one, so the room
  // asked about is that of the target.
  WriteSettings("localhost", std::to_string(server_.port), folder + "/ZARNEK.FDB", BackupFolder(),
                "ZARNEK.FBK");

  EXPECT_EQ(RunOperation(&ServiceOperations::RunRestore), "");

  ASSERT_EQ(console_.questions.size(), 1u);
  EXPECT_NE(console_.questions[0].find("Pode faltar espaço em " + folder), std::string::npos)
      << console_.questions[0];
  EXPECT_EQ(console_.lines.back(), kStopped);
  EXPECT_FALSE(ServiceStarted());
  // The operator declined, so not even an empty database file may be left at the target.
  EXPECT_FALSE(Exists(folder + "/ZARNEK.FDB"));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}
