// The built program as the operator starts it: without a display, and interrupted while an
// operation runs.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>

#include "ProgramRun.h"
#include "platform/Files.h"
#include "support/LoopbackServer.h"
#include "support/MigrationFixture.h"
#include "support/MinisignTool.h"

using namespace zelvano;
using namespace zelvano::test;

namespace {

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

// The program copied into `folder`, so that its settings files are that folder's.
std::string InstallProgram(const TempFolder& folder) {
  const auto target = folder.Path() / "zelvano3";
  std::filesystem::copy_file(ZELVANO3_PROGRAM, target);
  return platform::FromPath(target);
}

TEST(ProgramWithoutDisplay, commandsRunAndNoArgumentsGiveTheUsage) {
  TempFolder folder;
  const std::string program = InstallProgram(folder);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;     // exact, or a start when it ends in "..."
    std::string errHas;  // empty: standard error stays empty
  };
  const Case cases[] = {
      {{}, 1, "", "não há tela gráfica"},
      {{"--version"}, 0, std::string("zelvano3 ") + ZELVANO_VERSION + "\n", ""},
      {{"--help"}, 0, "Uso: zelvano3 [COMANDO]\n...", ""},
      {{"configuracao", "host=servidor"},
       0,
       "HOST=SERVIDOR\nPORTA=\nDATABASE=\nLOCALBACKUP=\nNOMEBACKUP=\n",
       "CONFIGURAÇÃO: concluído."},
      {{"configuracao"}, 0, "HOST=SERVIDOR\nPORTA=\nDATABASE=\nLOCALBACKUP=\nNOMEBACKUP=\n", ""},
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunProgram(program, c.arguments, {.unset = kNoDisplay});
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(run.status, c.status) << shown << ": " << run.err;
    if (c.out.ends_with("...")) {
      EXPECT_EQ(run.out.rfind(c.out.substr(0, c.out.size() - 3), 0), 0u) << shown << ": " << run.out;
    } else {
      EXPECT_EQ(run.out, c.out) << shown;
    }
    if (c.errHas.empty()) {
      EXPECT_EQ(run.err, "") << shown;
    } else {
      EXPECT_NE(run.err.find(c.errHas), std::string::npos) << shown << ": " << run.err;
      if (c.status != 0) {
        EXPECT_NE(run.err.find("Uso: zelvano3"), std::string::npos) << run.err;
      }
    }
  }
  EXPECT_EQ(folder.Read("migracao.ini"),
            "[MIGRACAO]\r\nHOST=SERVIDOR\r\nPORTA=\r\nDATABASE=\r\nLOCALBACKUP=\r\n"
            "NOMEBACKUP=\r\n");
}

class InterruptedOperation : public MigrationTest, public testing::WithParamInterface<int> {};

// RESTORE waits three seconds before it starts the service: the signal comes in that pause, once
// migracao.log says the operation began, before the client library is loaded, and the restore
// must still run to its end.
TEST_P(InterruptedOperation, theOperationEndsFirstThenTheProgramExits) {
  CreateDatabase(Database(),
                 "create table clientes (id integer primary key, nome varchar(40));\n"
                 "insert into clientes values (1, 'JOSÉ');\n");
  WriteUsualSettings("LOCALHOST");
  program_.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + programSettings_.user +
                                     "\r\nSENHA=" + programSettings_.password +
                                     "\r\nFBCLIENT3=" + programSettings_.firebird3Client + "\r\n");
  const std::string program = InstallProgram(program_);
  const ProgramRun backup = RunProgram(program, {"backup"}, {.unset = kNoDisplay});
  ASSERT_EQ(backup.status, 0) << backup.err;

  const ProgramRun restore =
      RunProgram(program, {"restore"},
                 {.unset = kNoDisplay,
                  .signal = GetParam(),
                  .signalWhenFile = platform::FromPath(program_.Path() / "migracao.log"),
                  .signalWhenText = "Início da operação RESTORE"});

  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_NE(restore.err.find("interrupção recebida; um download em curso é cancelado, as outras operações "
                             "terminam antes de o programa sair"),
            std::string::npos)
      << restore.err;
  EXPECT_NE(restore.err.find("RESTORE: concluído."), std::string::npos) << restore.err;
  EXPECT_NE(restore.out.find("............Restore Concluido.................."), std::string::npos)
      << restore.out;
  EXPECT_NE(Isql(Database(), "select nome from clientes;").find("JOSÉ"), std::string::npos);
}

std::string SignalName(const testing::TestParamInfo<int>& info) {
  return info.param == SIGINT ? "ctrlC" : info.param == SIGTERM ? "terminate" : "hangUp";
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedOperation, testing::Values(SIGINT, SIGTERM, SIGHUP), SignalName);

// FIREBIRD naming another folder gives the client that folder's configuration: RESTORE says so,
// and a login that fails because of it says where the configuration came from.
TEST_F(MigrationTest, firebirdVariableNamesAnotherConfiguration_restoreSaysWhereItCameFrom) {
  CreateDatabase(Database(), "create table clientes (id integer primary key);\n");
  WriteUsualSettings("LOCALHOST");
  program_.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + programSettings_.user +
                                     "\r\nSENHA=" + programSettings_.password +
                                     "\r\nFBCLIENT3=" + programSettings_.firebird3Client + "\r\n");
  const std::string program = InstallProgram(program_);
  ASSERT_EQ(RunProgram(program, {"backup"}, {.unset = kNoDisplay}).status, 0);
  TempFolder other;
  other.Write("firebird.conf", "AuthClient = Legacy_Auth\nWireCrypt = Disabled\n");
  const std::string folder = platform::FromPath(other.Path());

  const ProgramRun restore =
      RunProgram(program, {"restore"}, {.unset = kNoDisplay, .set = {"FIREBIRD=" + folder}});

  EXPECT_EQ(restore.status, 1);
  const std::string said = "O cliente Firebird lê a configuração (firebird.conf) e os plugins da pasta " +
                           folder + ", que a variável de ambiente FIREBIRD indica";
  EXPECT_NE(restore.out.find(said), std::string::npos) << restore.out;
  EXPECT_NE(restore.err.find(said + "; sem ela, o cliente usa a da sua própria instalação."),
            std::string::npos)
      << restore.err;
  EXPECT_FALSE(Exists(Database()));
}

class InterruptedQuestion : public MigrationTest, public testing::WithParamInterface<int> {};

// The operator does not answer and presses Ctrl+C (or the session ends): "não", nothing deleted,
// and an answer typed later would find no question.
TEST_P(InterruptedQuestion, answersNoAndNothingChanges) {
  CreateDatabase(Database(), "create table clientes (id integer primary key, \"OFFSET\" integer);\n");
  WriteUsualSettings("LOCALHOST");
  program_.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + programSettings_.user +
                                     "\r\nSENHA=" + programSettings_.password +
                                     "\r\nFBCLIENT3=" + programSettings_.firebird3Client + "\r\n");
  const std::string program = InstallProgram(program_);

  const ProgramRun backup =
      RunProgram(program, {"backup"},
                 {.unset = kNoDisplay, .signal = GetParam(), .signalOnError = "(s/N) ", .silentInput = true});

  EXPECT_EQ(backup.status, 1) << backup.err;
  EXPECT_NE(backup.err.find("(s/N) \nzelvano3: interrupção recebida"), std::string::npos) << backup.err;
  EXPECT_NE(backup.err.find("n (interrompido)"), std::string::npos) << backup.err;
  EXPECT_NE(backup.out.find("............Operação interrompida pelo operador; nada foi alterado"),
            std::string::npos)
      << backup.out;
  EXPECT_TRUE(Exists(Database()));
  EXPECT_FALSE(Exists(BackupFile()));
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedQuestion, testing::Values(SIGINT, SIGTERM, SIGHUP), SignalName);

// The migration as the operator types it: `zelvano3 backup` from the real 2.5 server beside the
// 3.0 one (HOST=LOCALHOST on the 2.5 server's port), then `zelvano3 restore` onto 3.0 once both
// settings files name the new server.
class OldServerProgram : public OldServerMigrationTest {
 protected:
  // zelvano3.ini with the administrator the last Write...ServerSettings chose.
  void WriteProgramSettings() const {
    program_.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + programSettings_.user +
                                       "\r\nSENHA=" + programSettings_.password +
                                       "\r\nFBCLIENT3=" + programSettings_.firebird3Client + "\r\n");
  }
  // The on-disk structure version in the header page of the database at `path`: 0x800B for a
  // 2.x server's (ODS 11), 0x800C for 3.0's.
  static int OnDiskVersion(const std::string& path) {
    const std::string bytes = FileBytes(path);
    if (bytes.size() < 20 || bytes[0] != 1) return -1;  // not a header page
    return static_cast<unsigned char>(bytes[18]) | static_cast<unsigned char>(bytes[19]) << 8;
  }
};

TEST_F(OldServerProgram, backupFromTheOldServerThenRestoreOnTheNew_asTypedInATerminal) {
  const std::string program = InstallProgram(program_);
  WriteOldServerSettings("LOCALHOST");
  WriteProgramSettings();

  const ProgramRun backup = RunProgram(program, {"backup"}, {.unset = kNoDisplay});

  ASSERT_EQ(backup.status, 0) << backup.out << backup.err;
  const std::string oldRoute = "localhost/" + std::to_string(old_.port);
  EXPECT_NE(backup.out.find("Rota até o servidor: " + oldRoute + ":service_mgr e " + oldRoute + ":" +
                            Database() + " ("),
            std::string::npos)
      << backup.out;
  EXPECT_NE(backup.out.find("............Servidor Firebird: LI-V2.5.9"), std::string::npos) << backup.out;
  EXPECT_EQ(backup.err, "BACKUP: concluído.\n");
  EXPECT_TRUE(backup.out.ends_with("............Arquivo deletado com sucesso..................\n"))
      << backup.out;
  // Left on disk: the backup file and its record, the 2.x database's copy for the way back; the
  // database itself gone from the old server's side.
  EXPECT_GT(std::filesystem::file_size(BackupFile()), 0u);
  const std::string record = FileBytes(BackupFile() + ".tabelas");
  EXPECT_NE(record.find("# servidor: LI-V2.5.9"), std::string::npos) << record;
  EXPECT_NE(record.find("\r\nCLIENTES\t2\r\n"), std::string::npos) << record;
  EXPECT_EQ(OnDiskVersion(DatabaseCopy()), 0x800B);
  EXPECT_FALSE(Exists(Database()));
  EXPECT_THROW(OldIsql("select count(*) from clientes;"), std::runtime_error);

  WriteNewServerSettings("LOCALHOST");
  WriteProgramSettings();
  const ProgramRun restore = RunProgram(program, {"restore"}, {.unset = kNoDisplay});

  ASSERT_EQ(restore.status, 0) << restore.out << restore.err;
  // The default port: the local route's TCP/IP to localhost.
  EXPECT_NE(restore.out.find("Rota até o servidor: localhost:service_mgr e localhost:" + Database() +
                             " (HOST=LOCALHOST na porta padrão 3050"),
            std::string::npos)
      << restore.out;
  for (const char* line : {"\n............Resumo das verificações do RESTORE..................\n",
                           "\nConferido: contagem de registros (1 tabelas, 2 registros, contados pelo "
                           "serviço de restore, como no "
                           "BACKUP)\n",
                           "\nConferido: uma linha de cada tabela lida pelo novo servidor (1 tabela(s))\n"})
    EXPECT_NE(restore.out.find(line), std::string::npos) << line << " in:\n" << restore.out;
  EXPECT_TRUE(restore.out.ends_with("............Restore Concluido..................\n")) << restore.out;
  EXPECT_EQ(restore.err, "RESTORE: concluído.\n");
  EXPECT_EQ(OnDiskVersion(Database()), 0x800C);
  EXPECT_EQ(WholeNumbersIn(Isql(Database(), "select id from clientes where nome in ('ANA', 'JOÃO');")),
            (std::set<int>{1, 2}));
}

// Started with standard output and error closed: the files the program opens next must not take
// their numbers, or terminal lines would land in migracao.log without a date.
TEST(ProgramWithClosedOutput, migrationLogHoldsOnlyItsOwnStampedLines) {
  TempFolder folder;
  const std::string program = InstallProgram(folder);

  const ProgramRun run =
      RunProgram(program, {"configuracao", "HOST=servidor"}, {.unset = kNoDisplay, .outputClosed = true});

  EXPECT_EQ(run.status, 0);
  const std::string log = folder.Read("migracao.log");
  ASSERT_NE(log, "");
  std::size_t start = 0;
  for (std::size_t end = log.find('\n'); end != std::string::npos;
       start = end + 1, end = log.find('\n', start)) {
    const std::string line = log.substr(start, end - start);
    EXPECT_TRUE(std::regex_search(line, std::regex("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d "))) << line;
  }
  EXPECT_EQ(start, log.size()) << "a line without its end: " << log.substr(start);
  EXPECT_NE(folder.Read("migracao.ini").find("\r\nHOST=SERVIDOR\r\n"), std::string::npos);
}

}  // namespace

// A server that drips a program without announcing its size: Ctrl+C ends the download at once,
// where the other operations run to their end.
TEST(ProgramDownload, ctrlCCancelsADripAndNothingIsStarted) {
  TempFolder folder;
  TempFolder makerFolder;
  const MinisignTool maker(makerFolder.Path() / "chave");
  const std::string program(1 << 20, 'p');
  LoopbackServer server;
  server.ServeUnsizedDribbling("/programas/Tekmora.exe", program, std::chrono::milliseconds(200));
  server.ServeFile("/programas/Tekmora.exe.minisig", maker.Sign(makerFolder.Write("Tekmora.exe", program)));
  server.Start();
  folder.Write("zelvano3.ini", "[PROGRAMA]\r\nURLDOWNLOAD=" + server.Url("/programas") +
                                   "\r\nCHAVEPUBLICA=" + maker.PublicKey() + "\r\n");
  const std::string installed = InstallProgram(folder);

  const ProgramRun run =
      RunProgram(installed, {"verificar"},
                 {.unset = kNoDisplay,
                  .signal = SIGINT,
                  .signalOnOutput = "Aguarde enquanto baixamos o arquivo de Atualização do BD"});

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("download cancelado pelo operador"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("interrupção recebida"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Tekmora.exe"));
}
