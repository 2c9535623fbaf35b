// What an interrupted BACKUP leaves, the next one repairs; an administrator's connection that
// takes the single-user place after the backup makes BACKUP fail with nothing copied or deleted;
// the backup file's bytes are proven before RESTORE uses them.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/DatabaseAttachment.h"
#include "operations/record/BackupRecord.h"
#include "platform/Files.h"
#include "support/MigrationFixture.h"
#include "support/SmallFileSystem.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

class BackupRecoveryTest : public DatabaseMigrationTest {
 protected:
  // The state the header records, as the server's own tool reads it.
  std::string HeaderAttributes(const std::string& database) const {
    const auto result = RunWithCredentials(
        server_, {"fbsvcmgr", server_.host + "/" + std::to_string(server_.port) + ":service_mgr",
                  "action_db_stats", "dbname", database, "sts_hdr_pages"});
    const auto start = result.output.find("Attributes");
    return start == std::string::npos ? result.output
                                      : result.output.substr(start, result.output.find('\n', start) - start);
  }
  void ShutDownByHand(const char* mode) const {
    const auto result = RunWithCredentials(
        server_,
        {"fbsvcmgr", server_.host + "/" + std::to_string(server_.port) + ":service_mgr", "action_properties",
         "dbname", Database(), "prp_shutdown_mode", mode, "prp_attachments_shutdown", "0"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }
};

}  // namespace

// What a BACKUP killed during the service (single-user) or after it (full) leaves, and what only
// someone else leaves (multi-user).
TEST_F(BackupRecoveryTest, databaseFoundShutDown_broughtOnlineWhenTheOperatorAgrees) {
  const std::string interrupted = ", como fica quando um BACKUP é interrompido";
  const std::string byOthers =
      ", que o BACKUP nunca usa: foi posto assim por outro programa ou à mão (gfix -shut)";
  const struct {
    const char* mode;
    const char* named;
    const std::string& why;
    bool answer;
  } cases[] = {{"prp_sm_single", "monousuário", interrupted, true},
               {"prp_sm_full", "total", interrupted, true},
               {"prp_sm_multi", "multiusuário", byOthers, true},
               {"prp_sm_full", "total", interrupted, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.answer ? " sim" : " não"));
    WriteUsualSettings();
    ShutDownByHand(c.mode);
    Restart();
    console_ = RecordingConsole();
    console_.answer = c.answer;
    const std::string backupBefore = Exists(BackupFile()) ? FileBytes(BackupFile()) : "";

    const std::string message = Backup();

    EXPECT_EQ(message, "");
    ASSERT_EQ(console_.questions.size(), 1u);
    EXPECT_NE(console_.questions[0].find("O BACKUP vai colocá-lo de volta em uso normal (online)"),
              std::string::npos)
        << console_.questions[0];
    EXPECT_TRUE(Logged("............O banco de dados " + Database() + " está fora de uso (shutdown " +
                       c.named + ")" + c.why + ".................."));
    if (c.answer) {
      EXPECT_TRUE(Logged("............Banco de dados de volta ao uso normal (online).................."));
      EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
      EXPECT_FALSE(Exists(Database()));
      // The copy opens as it is: online in its header.
      EXPECT_EQ(HeaderAttributes(DatabaseCopy()).find("shutdown"), std::string::npos)
          << HeaderAttributes(DatabaseCopy());
      std::filesystem::rename(DatabaseCopy(), Database());
      ExpectDatabaseOnline();
    } else {
      EXPECT_TRUE(
          Logged("............Operação interrompida pelo operador; nada foi alterado.................."));
      EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
      EXPECT_NE(HeaderAttributes(Database()).find("full shutdown"), std::string::npos);
      EXPECT_TRUE(FileBytes(BackupFile()) == backupBefore) << "the backup file changed";
    }
  }
}

// An administrator's connection takes the place that single-user shutdown leaves before the
// request for full shutdown, which then ends without effect: nothing is copied, backed up or
// deleted, the connection is named and the database is back online once it leaves.
TEST_F(BackupRecoveryTest, administratorTakesTheSingleUserPlace_failsNothingCopiedOrDeleted) {
  WriteUsualSettings();
  const std::string earlierBackup(1000, 'E');
  std::filesystem::create_directory(BackupFolder());
  LetServerUse(BackupFolder());
  std::ofstream(BackupFile(), std::ios::binary | std::ios::trunc) << earlierBackup;
  firebird::ClientLibraryLoader loader(program_.WithSeparator());
  std::unique_ptr<firebird::DatabaseAttachment> holder;
  console_.onLine = [&](const std::string& line) {
    // BACKUP waits for this line to be taken: the connection is made in single-user shutdown.
    if (line.find("Banco de dados em shutdown monousuário") != std::string::npos) {
      holder = std::make_unique<firebird::DatabaseAttachment>(loader.Current(), Remote(server_, Database()),
                                                              server_.user, server_.password);
    }
    // The connection leaves once BACKUP has seen it, so that the database can come back online.
    if (line.find("não ficou fechado a todos") != std::string::npos) holder.reset();
  };

  const std::string message = Backup();
  holder.reset();

  EXPECT_NE(message.find("não ficou fechado a todos antes da cópia"), std::string::npos) << message;
  EXPECT_NE(message.find("Nada foi copiado nem apagado"), std::string::npos) << message;
  EXPECT_FALSE(Exists(DatabaseCopy()));
  EXPECT_FALSE(Exists(BackupFile() + ".parcial"));
  EXPECT_TRUE(FileBytes(BackupFile()) == earlierBackup) << "the earlier backup file changed";
  EXPECT_FALSE(LoggedStartingWith("............Copiando banco de dados"));
  EXPECT_FALSE(LoggedStartingWith("............Deletando banco de dados"));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  ExpectDatabaseOnline();
}

TEST_F(BackupRecoveryTest, backupFileChangedAfterBackup_restoreRefusesNamingItNothingRestored) {
  BackUpForRestore();
  const std::string good = FileBytes(BackupFile());
  const auto record = BackupRecord::Read(BackupFile() + ".tabelas");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->size, good.size());
  EXPECT_EQ(record->sha256.size(), 64u);
  EXPECT_FALSE(Exists(BackupFile() + ".parcial"));
  // A size that differs is refused before the service; a hash that differs once the service has
  // read the file, and what the service made of it goes.
  const struct {
    const char* what;
    std::string bytes;
    bool refusedBeforeService;
    std::string notRecorded;
  } cases[] = {
      {"one bit flipped",
       [&] {
         std::string bytes = good;
         bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x04);
         return bytes;
       }(),
       false, "SHA-256"},
      {"one byte more", good + "x", true, "tamanho e SHA-256"},
      {"cut short", good.substr(0, good.size() - 1), true, "tamanho e SHA-256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(BackupFile(), std::ios::binary | std::ios::trunc) << c.bytes;
    Restart();
    const std::string message = Restore();
    EXPECT_NE(
        message.find("O arquivo de backup foi alterado depois do BACKUP: " + BackupFile() +
                     " não tem mais o " + c.notRecorded + " registrado(s) em " + BackupFile() + ".tabelas."),
        std::string::npos)
        << message;
    EXPECT_NE(message.find("Nada foi restaurado."), std::string::npos) << message;
    // The database is gone by now: the way back is its copy, on a 2.x server.
    EXPECT_NE(message.find(DatabaseCopy() + ", que só um servidor Firebird 2.x abre"), std::string::npos)
        << message;
    EXPECT_EQ(LoggedStartingWith("gbak:"), !c.refusedBeforeService);
    // Whatever the server made of the changed file is removed, and the error says so.
    const bool removed = Logged("............Banco de dados incompleto removido..................");
    EXPECT_EQ(removed, !c.refusedBeforeService);
    EXPECT_EQ(message.find("O banco de dados restaurado dele foi removido.") != std::string::npos, removed)
        << message;
    EXPECT_FALSE(
        Logged("............Arquivo de backup conferido: é o que o BACKUP gravou.................."));
    EXPECT_FALSE(Exists(Database()));
    EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
  }
  // The bytes BACKUP wrote: restored, after the check.
  std::ofstream(BackupFile(), std::ios::binary | std::ios::trunc) << good;
  Restart();
  EXPECT_EQ(Restore(), "");
  EXPECT_TRUE(Logged("............Arquivo de backup conferido: é o que o BACKUP gravou.................."));
  ExpectDatabaseOnline();
}

// A record that cannot prove the backup file: the log says what was not checked, and RESTORE asks.
TEST_F(BackupRecoveryTest, recordThatCannotProveTheFile_saysWhatWasNotCheckedAndAsks) {
  BackUpForRestore();
  if (HasFatalFailure()) return;
  const std::string good = FileBytes(BackupFile());
  const std::string recorded = FileBytes(BackupFile() + ".tabelas");
  const auto record = *BackupRecord::Read(BackupFile() + ".tabelas");
  const std::string sizeLine = "# tamanho: " + std::to_string(*record.size) + "\r\n";
  const std::string shaLine = "# sha256: " + record.sha256 + "\r\n";
  const auto without = [&](const std::string& line) {
    std::string text = recorded;
    text.erase(text.find(line), line.size());
    return text;
  };
  std::string changed = good;  // same size, one byte changed
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x04);
  const struct {
    const char* what;
    std::optional<std::string> record;  // nothing: no record at all
    std::string backup;
    std::string checked;  // the check line's words; empty when nothing can be checked
    std::string notChecked;
  } cases[] = {
      {"no hash, one byte changed", without(shaLine), changed, "tamanho", "SHA-256 (o registro não o tem)"},
      {"no size", without(sizeLine), good, "SHA-256", "tamanho (o registro não o tem)"},
      {"neither", without(shaLine).erase(without(shaLine).find(sizeLine), sizeLine.size()), good, "",
       "tamanho (o registro não o tem) e SHA-256 (o registro não o tem)"},
      {"hash twice", recorded + "# sha256: " + std::string(64, '0') + "\r\n", good, "tamanho",
       "SHA-256 (o registro o tem em mais de uma linha)"},
      {"size twice", recorded + sizeLine, good, "SHA-256", "tamanho (o registro o tem em mais de uma linha)"},
      {"no record", std::nullopt, good, "",
       "tamanho e SHA-256 (" + BackupFile() + ".tabelas não encontrado)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(BackupFile(), std::ios::binary | std::ios::trunc) << c.backup;
    std::filesystem::remove(BackupFile() + ".tabelas");
    if (c.record) std::ofstream(BackupFile() + ".tabelas", std::ios::binary) << *c.record;
    for (const bool answer : {false, true}) {
      // A changed backup restored on the operator's word may fail or not, as the change falls.
      if (answer && c.backup != good) continue;
      SCOPED_TRACE(answer ? "Sim" : "Não");
      Restart();
      console_ = RecordingConsole();
      console_.answer = answer;
      EXPECT_EQ(Restore(), "");
      EXPECT_EQ(Logged("............Conferindo o arquivo de backup (" + c.checked + ").................."),
                !c.checked.empty());
      EXPECT_TRUE(
          Logged("............Não conferido no arquivo de backup: " + c.notChecked + ".................."));
      // Only the hash proves the file is the one BACKUP wrote, once the service has read it.
      EXPECT_EQ(Logged("............Arquivo de backup conferido: é o que o BACKUP gravou.................."),
                c.checked == "SHA-256" && answer);
      // Without any record the backup was made elsewhere: restored as before, without a question.
      const bool asked = c.record.has_value();
      ASSERT_EQ(console_.questions.size(), asked ? 1u : 0u);
      if (asked) {
        EXPECT_NE(console_.questions[0].find("Não conferido: " + c.notChecked), std::string::npos)
            << console_.questions[0];
      }
      EXPECT_EQ(Exists(Database()), answer || !asked);
      EXPECT_EQ(console_.completed.count(Operation::Restore), answer || !asked ? 1u : 0u);
      if (answer || !asked) {
        EXPECT_TRUE(Logged("Não conferido: arquivo de backup: " + c.notChecked));
        std::filesystem::remove(Database());
      } else {
        EXPECT_FALSE(LoggedStartingWith("gbak:"));
      }
    }
  }
}

namespace {

// A BACKUP in a process of its own, stopped at the first log line that starts with `stopAt`: it
// reads nothing more from the server until it is ended.
struct StoppedBackup {
  pid_t pid = -1;
  std::string printed;  // what it printed up to its stop

  void End(int signal) {
    if (pid <= 0) return;
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

StoppedBackup BackupStoppedAt(const ServerSettings& server, const std::string& programFolder,
                              const std::string& stopAt) {
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> environment = {"ISC_USER=" + server.user, "ISC_PASSWORD=" + server.password};
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = {BACKUP_KILL_POINT_CHILD, programFolder, stopAt};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  StoppedBackup backup;
  const int spawned = posix_spawn(&backup.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) throw std::runtime_error("could not start the BACKUP process");
  FILE* lines = fdopen(out[0], "r");
  char* line = nullptr;
  std::size_t size = 0;
  // Its own line says it has stopped: a signal then lands at that very point.
  while (getline(&line, &size, lines) > 0) {
    backup.printed += line;
    if (std::string(line) == "PARADO\n") break;
  }
  free(line);
  fclose(lines);
  return backup;
}

// BACKUP stopped at `stopAt` and then ended by `signal`. Returns what it printed.
std::string BackupEndedBySignal(const ServerSettings& server, const std::string& programFolder,
                                const std::string& stopAt, int signal) {
  StoppedBackup backup = BackupStoppedAt(server, programFolder, stopAt);
  backup.End(signal);
  return backup.printed;
}

}  // namespace

// A BACKUP ended at each point after the service where it leaves the database shut down (SIGKILL;
// SIGHUP and SIGTERM, unhandled, end the process as a dropped SSH session or the window's exit did):
// the next BACKUP brings it online and runs to its end, with every row. Ending the process while
// its service runs leaves single-user shutdown (databaseFoundShutDown above makes that state with
// the server's own tool): on this server, a service client killed mid-service made it drop other
// clients' connections and once end abnormally, which the tests sharing the server must not see.
TEST_F(BackupRecoveryTest, backupEndedBySignal_nextBackupBringsTheDatabaseOnlineAndCompletes) {
  const struct {
    const char* stopAt;
    int signal;
  } cases[] = {
      {"............Copiando banco de dados", SIGKILL},
      {"............Copiando banco de dados", SIGHUP},
      {"............Arquivo copiado com sucesso", SIGTERM},
      {"............Deletando banco de dados", SIGKILL},
  };
  WriteUsualSettings();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stopAt) + " " + std::to_string(c.signal));
    const std::string printed = BackupEndedBySignal(server_, program_.WithSeparator(), c.stopAt, c.signal);
    ASSERT_NE(printed.find("PARADO"), std::string::npos) << printed;
    EXPECT_NE(HeaderAttributes(Database()).find("full shutdown"), std::string::npos)
        << HeaderAttributes(Database());

    Restart();
    console_ = RecordingConsole();
    console_.answer = true;
    ASSERT_EQ(Backup(), "");
    EXPECT_TRUE(LoggedStartingWith("............O banco de dados " + Database() +
                                   " está fora de uso (shutdown total)"));
    EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
    EXPECT_FALSE(Exists(BackupFile() + ".parcial"));
    EXPECT_FALSE(Exists(DatabaseCopy() + ".parcial"));
    std::filesystem::rename(DatabaseCopy(), Database());
    ExpectDatabaseOnline();
  }
}

// The service fails half-way for want of room: the earlier backup file and its record are as
// they were, and nothing of the failed one is left.
// The backup file's SHA-256 follows the service as it writes: what an earlier file under the
// service's name left, and the program cannot remove, would get into it.
TEST_F(BackupRecoveryTest, partialFileThatCannotBeRemoved_backupStopsOnlineNothingDeleted) {
  std::filesystem::create_directories(BackupFile() + ".parcial/dentro");
  LetServerUse(BackupFolder());
  WriteUsualSettings();

  const std::string message = Backup();

  EXPECT_NE(message.find("Não foi possível remover " + BackupFile() + ".parcial, de um BACKUP anterior: "),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("Nenhum backup foi feito; o banco de dados não foi apagado."), std::string::npos)
      << message;
  EXPECT_TRUE(Exists(Database()));
  EXPECT_FALSE(Exists(DatabaseCopy()));
  EXPECT_FALSE(Exists(BackupFile()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  ExpectDatabaseOnline();
}

TEST_F(BackupRecoveryTest, backupFailsForWantOfRoom_earlierBackupFileKeptByteForByte) {
  if (geteuid() != 0) GTEST_SKIP() << "Needs root to mount a small file system for the backup folder.";
  std::filesystem::create_directory(BackupFolder());
  const test::SmallFileSystem small(BackupFolder());
  if (!small.Mounted()) GTEST_SKIP() << "Could not mount a tmpfs here.";
  LetServerUse(BackupFolder());
  const std::string earlier(300 * 1024, 'E');
  const std::string earlierRecord = "# servidor: antigo\r\n# data: ontem\r\nCLIENTES\t2\r\n";
  std::ofstream(BackupFile(), std::ios::binary) << earlier;
  std::ofstream(BackupFile() + ".tabelas", std::ios::binary) << earlierRecord;
  // As one the server wrote: it may write over it.
  std::filesystem::permissions(
      BackupFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                        std::filesystem::perms::group_read | std::filesystem::perms::group_write |
                        std::filesystem::perms::others_read | std::filesystem::perms::others_write);
  // Rows that do not compress: a backup larger than the room left.
  Isql(Database(),
       "create table grande (id integer, texto varchar(2000));\ncommit;\n"
       "set term ^;\nexecute block as declare i integer = 0; declare t varchar(2000); begin\n"
       "while (i < 1500) do begin t = ''; while (char_length(t) < 1800) do t = t || "
       "uuid_to_char(gen_uuid());\n"
       "insert into grande values (:i, :t); i = i + 1; end end^\nset term ;^\ncommit;\n");
  WriteUsualSettings();
  console_.answer = true;  // the operator goes on although the room is short

  const std::string message = Backup();

  EXPECT_NE(message, "");
  EXPECT_TRUE(FileBytes(BackupFile()) == earlier) << "the earlier backup file changed";
  EXPECT_EQ(FileBytes(BackupFile() + ".tabelas"), earlierRecord);
  EXPECT_FALSE(Exists(BackupFile() + ".parcial"));
  EXPECT_FALSE(Exists(DatabaseCopy()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 0u);
  ExpectDatabaseOnline();
}

namespace {

// Tables enough that the backup service has more to say after its first table than the server
// keeps for a client that does not read: the service of a stopped BACKUP then waits, attached.
std::string ManyTables() {
  std::string schema = kClientes;
  for (int i = 0; i < 40; ++i) {
    schema += "create table tabela_" + std::to_string(i) + " (id integer);\ninsert into tabela_" +
              std::to_string(i) + " values (1);\n";
  }
  return schema;
}

// A BACKUP killed while its service writes the data: on either server the service goes on after
// its client is gone, reading the database's copy, which the next BACKUP makes again. The 2.5
// server is one of the test's own: killing the client of a service that waits for it to read has
// ended the 2.5 server abnormally. The next BACKUP brings the database online, waits for the
// service, with what it can see of its progress, and completes. Killed at once, or held (the
// process stopped, the service's output unread) until the next BACKUP says it waits.
template <class Fixture>
class KilledDuringService : public Fixture {
 protected:
  KilledDuringService() : Fixture(ManyTables()) {}

  void KillThenBackUp(const ServerSettings& server) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(held ? "held until the next BACKUP waits" : "killed at once");
      StoppedBackup stopped =
          BackupStoppedAt(server, this->program_.WithSeparator(), "gbak:    writing data for table");
      ASSERT_NE(stopped.printed.find("PARADO"), std::string::npos) << stopped.printed;
      if (!held) stopped.End(SIGKILL);
      this->Restart();
      this->console_ = RecordingConsole();
      this->console_.answer = true;
      this->console_.onLine = [&](const std::string& line) {
        if (line.find("O servidor ainda mantém aberto") != std::string::npos) stopped.End(SIGKILL);
      };

      const std::string message = this->Backup();

      stopped.End(SIGKILL);
      this->console_.onLine = nullptr;
      ASSERT_EQ(message, "");
      EXPECT_TRUE(this->LoggedStartingWith("............O banco de dados " + this->Database() +
                                           " está fora de uso (shutdown total)"));
      if (held) {
        // The service was backing up the copy.
        EXPECT_TRUE(
            this->LoggedStartingWith("............O servidor ainda mantém aberto " + this->DatabaseCopy()));
        EXPECT_TRUE(this->Logged("............O servidor liberou o que mantinha aberto.................."));
      }
      EXPECT_EQ(this->console_.completed.count(Operation::Backup), 1u);
      EXPECT_FALSE(this->Exists(this->BackupFile() + ".parcial"));
      std::filesystem::rename(this->DatabaseCopy(), this->Database());
    }
  }
};

class KilledDuringServiceNewServer : public KilledDuringService<DatabaseMigrationTest> {};
class KilledDuringServiceOldServer : public KilledDuringService<OwnOldServerMigrationTest> {};

}  // namespace

TEST_F(KilledDuringServiceNewServer, nextBackupWaitsForTheServiceThenCompletes) {
  WriteUsualSettings();
  KillThenBackUp(server_);
  ExpectDatabaseOnline();
}

TEST_F(KilledDuringServiceOldServer, nextBackupWaitsForTheServiceThenCompletes) {
  WriteOldServerSettings();
  KillThenBackUp(old_);
  EXPECT_NE(OldIsql("set list on;\nselect mon$shutdown_mode as modo, (select count(*) from clientes) as "
                    "linhas from mon$database;")
                .find("LINHAS                          2"),
            std::string::npos);
}
