#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/Files.h"
#include "support/MigrationFixture.h"
#include "support/RaisedError.h"
#include "support/ScopedImmutable.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// The database is closed to everyone and copied first, and the copy is backed up.
const std::vector<std::string> kCopyLines = {
    "............Banco de dados em shutdown monousuário..................",
    "............Banco de dados fechado a todos (shutdown total)..................",
    "............Copiando banco de dados..................",
    "............Arquivo copiado com sucesso..................",
};
const std::vector<std::string> kStageLines = {
    ".........................................................",
    "",
    "",
    "",
    "............Deletando banco de dados..................",
    "............Arquivo deletado com sucesso..................",
};

// Keeps the database's bytes as they are when the copy begins, and the copy's as the copy step
// left it: the copy is then brought online and backed up.
class SnapshotConsole : public RecordingConsole {
 public:
  SnapshotConsole(std::string database, std::string copy)
      : database_(std::move(database)), copy_(std::move(copy)) {}
  void AppendLine(const std::string& line) override {
    if (line == "............Copiando banco de dados..................")
      atCopy = MigrationTest::FileBytes(database_);
    if (line == "............Arquivo copiado com sucesso..................")
      copied = MigrationTest::FileBytes(copy_);
    RecordingConsole::AppendLine(line);
  }
  std::string atCopy;
  std::string copied;

 private:
  std::string database_;
  std::string copy_;
};

class BackupTest : public DatabaseMigrationTest {
 protected:
  // After a failure before the copy: the database is where it was, whole and online, and
  // nothing was copied.
  void ExpectDatabaseUntouched() const {
    ExpectDatabaseOnline();
    EXPECT_FALSE(Exists(DatabaseCopy()));
    EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  }
};

}  // namespace

TEST_F(BackupTest, localServer_backsUpCopiesDeletesAndCompletes) {
  WriteUsualSettings("LOCALHOST");
  SnapshotConsole console(Database(), DatabaseCopy());
  ServiceOperations operations(console, programSettings_, program_.WithSeparator());

  operations.RunBackup(settings::ReadMigracaoSettings(*migra_));

  // The backup folder was made for the server, closed to everyone else.
  struct stat folder {};
  ASSERT_EQ(stat(BackupFolder().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & S_IWOTH, 0u);
  // The route the local protocol takes, the server's version, the copy, what is recorded, the
  // service's verbose lines, then the closing stage lines in order.
  ASSERT_GT(console.lines.size(), kStageLines.size() + 10);
  const std::vector<std::string> tail(console.lines.end() - static_cast<long>(kStageLines.size()),
                                      console.lines.end());
  EXPECT_EQ(tail, kStageLines);
  EXPECT_EQ(std::vector<std::string>(console.lines.begin() + 2, console.lines.begin() + 6), kCopyLines);
  EXPECT_EQ(console.lines[0],
            "Rota até o servidor: localhost:service_mgr e localhost:" + Database() +
                " (HOST=LOCALHOST na porta padrão 3050: o cliente Firebird 3.0 vai ao servidor em "
                "execução por TCP/IP a localhost)");
  EXPECT_EQ(console.lines[1].rfind("............Servidor Firebird: ", 0), 0u) << console.lines[1];
  EXPECT_NE(console.lines[1].find("Firebird 3."), std::string::npos) << console.lines[1];
  // What BACKUP records for RESTORE besides the counts, read before the service starts.
  EXPECT_EQ(console.lines[6].rfind("............Registrados para o RESTORE: 0 geradores, 1 índices", 0), 0u)
      << console.lines[6];
  for (std::size_t i = 7; i + kStageLines.size() < console.lines.size(); ++i) {
    EXPECT_EQ(console.lines[i].rfind("gbak:", 0), 0u) << console.lines[i];
  }
  EXPECT_TRUE(!console.atCopy.empty() && console.copied == console.atCopy)
      << "the copy differs from the database";
  EXPECT_FALSE(Exists(Database()));
  EXPECT_EQ(console.completed.count(Operation::Backup), 1u);
  EXPECT_EQ(console.clears, 0);
  // No local transport to a running server here: the 3.0 client reaches it over loopback.
  EXPECT_EQ(operations.Backup().LastCall().serviceName, "localhost:service_mgr");

  const std::string restored = platform::FromPath(serverFolder_.Path() / "RESTORED.FDB");
  GbakRestore(BackupFile(), restored);
  EXPECT_NE(Isql(restored, "select nome from clientes order by id;").find("JOÃO"), std::string::npos);
}

TEST_F(BackupTest, hostSpelling_choosesTheProtocol) {
  const struct {
    const char* host;
    firebird::TIBProtocol protocol;
  } cases[] = {{"LOCALHOST", firebird::TIBProtocol::ipLocal},
               {"localhost", firebird::TIBProtocol::ipTCPIP},
               {"Localhost", firebird::TIBProtocol::ipTCPIP},
               {"SERVIDOR", firebird::TIBProtocol::ipTCPIP}};
  for (const auto& c : cases) {
    WriteUsualSettings(c.host);
    EXPECT_EQ(ProtocolFor(settings::ReadMigracaoSettings(*migra_)), c.protocol) << c.host;
    EXPECT_EQ(migra_->Host(), c.host);
  }
}

TEST_F(BackupTest, serverOverTcpWithPort_backsUp) {
  WriteUsualSettings("localhost");
  ASSERT_EQ(Backup(), "");
  EXPECT_EQ(operations_->Backup().LastCall().serviceName,
            "localhost/" + std::to_string(server_.port) + ":service_mgr");
  EXPECT_TRUE(Exists(BackupFile()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
}

TEST_F(BackupTest, portConverted_beforeAnythingElse_aBadOneStopsWithNothingDone) {
  // A refused backup name stops BACKUP after the conversion, before anything is touched.
  const char* const refusedName = "BDZARNEK.FDB";
  const struct {
    const char* port;
    std::optional<int> value;  // none: not a valid integer value
  } cases[] = {
      // The whole table of the conversion is the settings layer's test; these show BACKUP uses it.
      {"3050", 3050},     {"$BEA", 0xBEA},         {"-0x80000000", -2147483647 - 1},
      {"", std::nullopt}, {"30 50", std::nullopt}, {"2147483648", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    WriteSettings("localhost", c.port, Database(), BackupFolder(), refusedName);
    Restart();
    const std::string message = Backup();
    if (c.value) {
      EXPECT_NE(message.find(refusedName), std::string::npos) << message;
      EXPECT_EQ(operations_->Backup().Port, *c.value);
    } else {
      EXPECT_EQ(message, "'" + std::string(c.port) + "' is not a valid integer value");
    }
    EXPECT_FALSE(Exists(BackupFile()));
    ExpectDatabaseUntouched();
  }
  EXPECT_TRUE(console_.lines.empty());
}

TEST_F(BackupTest, serverPortWrittenInHexadecimal_backsUp) {
  char port[16];
  std::snprintf(port, sizeof port, "$%X", static_cast<unsigned>(server_.port));
  WriteSettings("localhost", port, Database(), BackupFolder(), "ZARNEK.FBK");
  ASSERT_EQ(Backup(), "");
  EXPECT_EQ(operations_->Backup().LastCall().serviceName,
            "localhost/" + std::to_string(server_.port) + ":service_mgr");
}

// The settings layer's own test has the warning and the empty values; BACKUP stops on the empty PORTA.
TEST_F(BackupTest, settingsFileThatIsAFolder_conversionErrorWithNothingTouched) {
  struct RecordingAviso : settings::Aviso {
    std::vector<std::string>* shown;
    void MsgWarning(const std::string& contents) override { shown->push_back(contents); }
  };
  std::filesystem::create_directory(program_.Path() / "migracao.ini");
  std::vector<std::string> warnings;
  auto warning = std::make_unique<RecordingAviso>();
  warning->shown = &warnings;
  settings::TMigracao migra(std::move(warning), program_.WithSeparator());
  EXPECT_EQ(RaisedError([&] { operations_->RunBackup(settings::ReadMigracaoSettings(migra)); }),
            "'' is not a valid integer value");
  EXPECT_EQ(warnings.size(), 1u);
  ExpectDatabaseUntouched();
}

TEST_F(BackupTest, wrongPassword_libraryMessageWithoutThePassword) {
  const std::string wrong = "senha-errada-" + server_.password;
  programSettings_.password = wrong;
  Restart();
  WriteUsualSettings();
  const std::string message = Backup();
  EXPECT_NE(message.find("password"), std::string::npos) << message;
  EXPECT_EQ(message.find(wrong), std::string::npos);
  EXPECT_EQ(message.find(server_.password), std::string::npos);
  ExpectDatabaseUntouched();
  EXPECT_TRUE(console_.lines.empty());
}

TEST_F(BackupTest, nothingListensOnThePort_libraryMessage) {
  WriteSettings("localhost", "1", Database(), BackupFolder(), "ZARNEK.FBK");
  const std::string message = Backup();
  EXPECT_NE(message.find("Unable to complete network request"), std::string::npos) << message;
  ExpectDatabaseUntouched();
}

TEST_F(BackupTest, databaseThatDoesNotExist_libraryMessageAllLines) {
  const std::string missing = platform::FromPath(serverFolder_.Path() / "NAOEXISTE.FDB");
  WriteSettings("localhost", std::to_string(server_.port), missing, BackupFolder(), "ZARNEK.FBK");
  const std::string message = Backup();
  EXPECT_NE(message.find(missing), std::string::npos) << message;
  EXPECT_NE(message.find("\n"), std::string::npos) << message;
  EXPECT_FALSE(Exists(DatabaseCopy()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
}

// Only one folder level is made: a backup folder whose parent is missing (a mistyped drive or
// folder) is named in the error, and the database stays as it was.
TEST_F(BackupTest, backupFolderThatCannotBeMade_namedInTheErrorBeforeTouchingDatabase) {
  const std::string folder = platform::FromPath(serverFolder_.Path() / "NAOEXISTE" / "BACKUP");
  WriteSettings("localhost", std::to_string(server_.port), Database(), folder, "ZARNEK.FBK");
  const std::string message = Backup();
  EXPECT_NE(message.find("Não foi possível criar a pasta " + folder), std::string::npos) << message;
  ExpectDatabaseUntouched();
}

// The program can write there and copies the database; the server cannot open the copy, so no
// backup is made, the copy goes and the database is back online.
TEST_F(BackupTest, backupFolderTheServerCannotWrite_failsWithTheDatabaseBackOnline) {
  std::filesystem::create_directory(BackupFolder());
  std::filesystem::permissions(BackupFolder(), std::filesystem::perms::owner_all);
  WriteUsualSettings();
  const std::string message = Backup();
  EXPECT_NE(message.find("O servidor não abriu a cópia " + DatabaseCopy()), std::string::npos) << message;
  EXPECT_NE(message.find("o banco de dados não foi apagado"), std::string::npos) << message;
  EXPECT_FALSE(Exists(BackupFile()));
  ExpectDatabaseUntouched();
}

TEST_F(BackupTest, copyFails_errorLineThenErrorBoxDatabaseKeptOnline) {
  std::filesystem::create_directory(BackupFolder());
  LetServerUse(BackupFolder());
  std::filesystem::create_directory(DatabaseCopy());  // a folder where the copy must go
  WriteUsualSettings();
  const std::string message = Backup();
  EXPECT_NE(message.find(DatabaseCopy()), std::string::npos) << message;
  EXPECT_EQ(console_.lines.back(), "............Erro ao copiar arquivo..................");
  EXPECT_TRUE(std::filesystem::is_directory(DatabaseCopy()));
  // The whole copy stays under its temporary name, and the box says where.
  EXPECT_TRUE(Exists(DatabaseCopy() + ".parcial"));
  EXPECT_NE(message.find("A cópia completa ficou em " + DatabaseCopy() + ".parcial"), std::string::npos)
      << message;
  // The backup is made from the copy: none was made.
  EXPECT_FALSE(Exists(BackupFile()));
  ExpectDatabaseOnline();
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
}

TEST_F(BackupTest, deletionFails_errorLineThenErrorBoxDatabaseOnline) {
  std::filesystem::create_directory(BackupFolder());  // cannot be made inside an immutable folder
  LetServerUse(BackupFolder());
  WriteUsualSettings();
  std::string message;
  {
    const ScopedImmutable immutable(platform::FromPath(serverFolder_.Path()));
    if (geteuid() != 0 || !immutable.Made())
      GTEST_SKIP() << "Needs root and chattr to keep a file from being deleted.";
    message = Backup();
  }
  EXPECT_NE(message.find(Database()), std::string::npos) << message;
  EXPECT_EQ(console_.lines.back(), "............Erro ao deletar banco de dados..................");
  EXPECT_TRUE(Exists(DatabaseCopy()));
  ExpectDatabaseOnline();
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
}

TEST_F(BackupTest, secondBackupInTheSameRun_handsTheServiceOneFile) {
  WriteUsualSettings();
  ASSERT_EQ(Backup(), "");
  CreateDatabase(Database(), kClientes);
  WriteSettings("localhost", std::to_string(server_.port), Database(), BackupFolder(), "SEGUNDO.FBK");
  ASSERT_EQ(Backup(), "");
  // Under a temporary name, which becomes the backup file's once the service ended well.
  EXPECT_EQ(operations_->Backup().BackupFiles,
            std::vector<std::string>{BackupFolder() + "/SEGUNDO.FBK.parcial"});
  EXPECT_TRUE(Exists(BackupFolder() + "/SEGUNDO.FBK"));
}

TEST_F(BackupTest, logOfEarlierOperations_isKept) {
  console_.lines = {"linha anterior"};
  WriteUsualSettings();
  ASSERT_EQ(Backup(), "");
  EXPECT_EQ(console_.lines.front(), "linha anterior");
  EXPECT_EQ(console_.clears, 0);
}
