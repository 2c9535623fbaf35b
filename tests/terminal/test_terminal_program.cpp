// The built program as the operator starts it: without a display, and interrupted while an
// operation runs.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "ProgramRun.h"
#include "support/MigrationFixture.h"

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
  program_.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + programa_.user +
                                     "\r\nSENHA=" + programa_.password +
                                     "\r\nFBCLIENT3=" + programa_.firebird3Client + "\r\n");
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
  EXPECT_NE(restore.err.find("interrupção recebida; a operação em curso termina antes de o programa sair"),
            std::string::npos)
      << restore.err;
  EXPECT_NE(restore.err.find("RESTORE: concluído."), std::string::npos) << restore.err;
  EXPECT_NE(restore.out.find("............Restore Concluido.................."), std::string::npos)
      << restore.out;
  EXPECT_NE(Isql(Database(), "select nome from clientes;").find("JOSÉ"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedOperation, testing::Values(SIGINT, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGINT ? "ctrlC" : "terminate");
                         });

}  // namespace
