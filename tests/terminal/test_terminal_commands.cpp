// The terminal front end's arguments, and a failing operation, without the Firebird server.
#include <gtest/gtest.h>

#include <filesystem>

#include "TerminalRun.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

using namespace zelvano;
using namespace zelvano::test;

// Without the server: settings that fail before any service is called.
TEST(TerminalOperationFailures, aPortThatIsNoNumberEndsWithTheErrorBoxText) {
  TempFolder programFolder;
  // Only the port is wrong. The paths point into the test's folder, where neither the database nor
  // the backup folder exists, so nothing outside it is touched.
  programFolder.Write("migracao.ini",
                      "[MIGRACAO]\r\nHOST=LOCALHOST\r\nPORTA=abc\r\nDATABASE=" +
                          platform::FromPath(programFolder.Path() / "BANCO.FDB") + "\r\nLOCALBACKUP=" +
                          platform::FromPath(programFolder.Path() / "BK") + "\r\nNOMEBACKUP=B.BKP\r\n");
  const TerminalResult result = RunTerminal({"backup"}, programFolder.WithSeparator());
  EXPECT_EQ(result.status, 1);
  // Compared whole: the error appears once, without a closing line after it.
  EXPECT_EQ(result.err, "'abc' is not a valid integer value.\n");
  EXPECT_EQ(result.out, "");
  // Unlike a refused argument, a failed operation leaves its end in the log, with the same error
  // text.
  EXPECT_NE(programFolder.Read("migracao.log")
                .find("Fim da operação BACKUP: erro: 'abc' is not a valid integer value."),
            std::string::npos);
}

TEST(TerminalArguments, usageVersionAndRefusals) {
  TempFolder programFolder;
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string outStart;
    std::string errHas;
  };
  // Commands are matched in their exact case, so "BACKUP" is unknown, and an option is refused by
  // the command it is given to: "--sim" passes for atualizar, where only "agora" is named, but
  // configuracao takes it for a setting without "=".
  const Case cases[] = {
      {{"--help"}, 0, "Uso: zelvano3", ""},
      {{"-h"}, 0, "Uso: zelvano3", ""},
      {{"--version"}, 0, std::string("zelvano3 ") + ZELVANO_VERSION + "\n", ""},
      {{}, 1, "", "Uso: zelvano3"},
      {{"--version", "x"}, 1, "", "argumento a mais: x"},
      {{"migrar"}, 1, "", "comando desconhecido: migrar"},
      {{"BACKUP"}, 1, "", "comando desconhecido: BACKUP"},
      {{"backup", "--yes"}, 1, "", "opção desconhecida para BACKUP: --yes"},
      {{"atualizar", "--sim", "agora"}, 1, "", "opção desconhecida para ATUALIZAR: agora"},
      {{"configuracao", "--sim"}, 1, "", "argumento sem \"=\": --sim"},
  };
  for (const Case& c : cases) {
    const TerminalResult result = RunTerminal(c.arguments, programFolder.WithSeparator());
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(result.status, c.status) << shown;
    // Tests for a beginning; an empty `outStart` matches any output, so the refusals need the
    // check for silence below.
    EXPECT_EQ(result.out.rfind(c.outStart, 0), 0u) << shown << ": " << result.out;
    if (c.errHas.empty()) {
      EXPECT_EQ(result.err, "") << shown;
    } else {
      EXPECT_NE(result.err.find(c.errHas), std::string::npos) << shown << ": " << result.err;
    }
    if (c.status != 0) {
      EXPECT_EQ(result.out, "") << shown;
    }
  }
  // One folder serves all the cases, so a single look at the end covers each of them, the log
  // included.
  EXPECT_TRUE(std::filesystem::is_empty(programFolder.Path())) << "no command here may write a file";
}
