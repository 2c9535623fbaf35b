// "zelvano3 configuracao": shows the five settings, or stores them as "Gravar" does.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "TerminalRun.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "support/ScopedImmutable.h"
#include "support/TempFolder.h"

using namespace zelvano;
using namespace zelvano::test;

namespace {

// What "Gravar" makes of a path: upper case only where file names ignore case.
std::string AsPath(std::string value) {
  // Changes ASCII letters only: where names ignore case "Novo.bkp" becomes "NOVO.BKP", while the
  // bytes of "ç" stay as they are. A case with other letters in a path therefore has to give them
  // in upper case already.
  if (platform::FileNamesIgnoreCase()) {
    for (char& c : value) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return value;
}

// The exact bytes expected in migracao.ini, with CRLF line ends and the keys in the order in which
// they are stored; the test compares the whole file, so a change of order or spacing fails it.
std::string File(const std::string& host, const std::string& port, const std::string& database,
                 const std::string& localbackup, const std::string& backupName) {
  return "[MIGRACAO]\r\nHOST=" + host + "\r\nPORTA=" + port + "\r\nDATABASE=" + database +
         "\r\nLOCALBACKUP=" + localbackup + "\r\nNOMEBACKUP=" + backupName + "\r\n";
}

// A file the program creates: in the system's 8-bit code page where there is one (Windows).
std::string NewFile(const std::string& utf8) {
  std::string ansi;
  // Falls back to the UTF-8 text where the conversion reports false, so one expected value serves
  // both kinds of system.
  return platform::Utf8ToAnsi(utf8, ansi) ? ansi : utf8;
}

// What the command prints: the same five keys in the same order as in the file, but without the
// section line and with plain LF ends. It stays UTF-8 even where the file itself is converted.
std::string Shown(const std::string& host, const std::string& port, const std::string& database,
                  const std::string& localbackup, const std::string& backupName) {
  return "HOST=" + host + "\nPORTA=" + port + "\nDATABASE=" + database + "\nLOCALBACKUP=" + localbackup +
         "\nNOMEBACKUP=" + backupName + "\n";
}

// The host is in upper case already but the paths are in mixed case, so storing any one key also
// shows what becomes of the values not named: they are rewritten as AsPath gives them. In the
// refused cases the same text must come back byte for byte.
const std::string kStored = File("SERVIDOR", "3050", "/srv/Dados/Zarnek.fdb", "/srv/bk", "Zarnek.bkp");
// The file from which --local takes the database path; a case without it expects an empty
// DATABASE.
const std::string kConfigIni = "[CONEXAO]\r\nCAMINHO=/srv/dados/sistema.fdb\r\n";

// One run of the command: the files before it, the arguments, and what must be seen afterwards.
// `after` also tells showing from storing: a case with status 0 and no `after` only shows the
// settings, so the test expects no log from it.
struct ConfigCase {
  const char* name;
  std::vector<std::string> arguments;  // after "configuracao"
  std::optional<std::string> before;   // migracao.ini; nothing: no file
  bool withConfigIni;
  int status;
  std::optional<std::string> after;  // nothing: as before (or still no file)
  std::string out;
  std::string errHas;  // empty: standard error stays empty
};

// GoogleTest finds this overload by the argument's type and prints the short name in its messages
// instead of the whole structure.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfiguracaoCommand : public testing::TestWithParam<ConfigCase> {};

// Runs one case in a folder of its own and checks status, both streams, the log and the file. The
// streams alone would not do: a refusal could print the right message and still have changed the
// file.
TEST_P(ConfiguracaoCommand, storesAsGravarOrRefusesBeforeWriting) {
  const ConfigCase& c = GetParam();
  TempFolder programFolder;
  // The file is written only where the case has one, since a missing file and an empty one are
  // different starting points.
  if (c.before) programFolder.Write("migracao.ini", *c.before);
  if (c.withConfigIni) programFolder.Write("config.ini", kConfigIni);
  std::vector<std::string> arguments{"configuracao"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

  const TerminalResult result = RunTerminal(arguments, programFolder.WithSeparator());

  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(result.out, c.out);
  if (c.errHas.empty()) {
    EXPECT_EQ(result.err, "");
  } else {
    // Only a part of the message is compared, so the wording around it may change; the text
    // printed on failure shows the whole.
    EXPECT_NE(result.err.find(c.errHas), std::string::npos) << result.err;
  }
  // Only a run that really stored something is an operation with a start and an end in the log.
  // Showing the settings and refusing an argument must not even create migracao.log.
  const bool stored = c.status == 0 && c.after;
  if (stored) {
    const std::string log = programFolder.Read("migracao.log");
    EXPECT_NE(log.find("Início da operação CONFIGURAÇÃO"), std::string::npos) << log;
    EXPECT_NE(log.find("Fim da operação CONFIGURAÇÃO: concluída"), std::string::npos) << log;
  } else {
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path() / "migracao.log")) << "nothing was done";
  }
  // Three outcomes in one: the new content if the case names one, else the old content unchanged,
  // else no file at all.
  const std::optional<std::string> expected = c.after ? c.after : c.before;
  if (expected) {
    EXPECT_EQ(programFolder.Read("migracao.ini"), *expected);
  } else {
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path() / "migracao.ini"));
  }
}

// Asked of the platform, since the proposed folder depends on the system. It stands before the
// cases because objects at this level are initialised in the order in which they are written, and
// the cases copy its value.
const std::string kLocalBackup = platform::DefaultLocalBackup();

// Each name becomes part of a test's name, so names must be unique and made of letters, digits and
// underscores. The refusals often put a good argument before the bad one, as in "HOST=NOVO"
// followed by "SENHA=x": a command that stored while still reading its arguments would leave NOVO
// in the file. At the length limit, 2045 letters and "ÇÃ" make 2047 characters in 2049 bytes and
// are stored, while 2046 letters and "çã" make 2048 and are refused, so counting bytes would fail
// the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfiguracaoCommand,
    testing::Values(
        ConfigCase{"showWithoutFile_fiveEmptyKeysNothingCreated",
                   {},
                   std::nullopt,
                   false,
                   0,
                   std::nullopt,
                   Shown("", "", "", "", ""),
                   ""},
        ConfigCase{"showStoredValuesAsTheyAre",
                   {},
                   "[migracao]\r\nhost=servidor \r\nPORTA=3050\r\n",
                   false,
                   0,
                   std::nullopt,
                   Shown("servidor", "3050", "", "", ""),
                   ""},
        ConfigCase{"subsetOnNewFile_allFiveKeysInOrder",
                   {"HOST=localhost", "PORTA=3050"},
                   std::nullopt,
                   false,
                   0,
                   File("LOCALHOST", "3050", "", "", ""),
                   Shown("LOCALHOST", "3050", "", "", ""),
                   "CONFIGURAÇÃO: concluído."},
        ConfigCase{
            "subsetKeepsTheOthers_hostInUpperCasePathsAsTheDialogHoldsThem",
            {"NOMEBACKUP=Novo.bkp"},
            File("servidor", "3050", "/srv/Dados/Zarnek.fdb", "/srv/bk", "Zarnek.bkp"),
            false,
            0,
            File("SERVIDOR", "3050", AsPath("/srv/Dados/Zarnek.fdb"), AsPath("/srv/bk"), AsPath("Novo.bkp")),
            Shown("SERVIDOR", "3050", AsPath("/srv/Dados/Zarnek.fdb"), AsPath("/srv/bk"), AsPath("Novo.bkp")),
            "CONFIGURAÇÃO: concluído."},
        ConfigCase{"keyNamesInAnyCase_upperCaseBeyondAscii",
                   {"host=são-paulo.local", "Porta=3050"},
                   std::nullopt,
                   false,
                   0,
                   NewFile(File("SÃO-PAULO.LOCAL", "3050", "", "", "")),
                   Shown("SÃO-PAULO.LOCAL", "3050", "", "", ""),
                   "CONFIGURAÇÃO: concluído."},
        ConfigCase{
            "emptyValueIsStoredEmpty",
            {"PORTA="},
            kStored,
            false,
            0,
            File("SERVIDOR", "", AsPath("/srv/Dados/Zarnek.fdb"), AsPath("/srv/bk"), AsPath("Zarnek.bkp")),
            Shown("SERVIDOR", "", AsPath("/srv/Dados/Zarnek.fdb"), AsPath("/srv/bk"), AsPath("Zarnek.bkp")),
            "CONFIGURAÇÃO: concluído."},
        ConfigCase{"local_proposesThisMachineAndTheBusinessSystemsDatabase",
                   {"--local"},
                   kStored,
                   true,
                   0,
                   File("LOCALHOST", "3050", AsPath("/srv/dados/sistema.fdb"), kLocalBackup, "BDZARNEK.BKP"),
                   Shown("LOCALHOST", "3050", AsPath("/srv/dados/sistema.fdb"), kLocalBackup, "BDZARNEK.BKP"),
                   "CONFIGURAÇÃO: concluído."},
        ConfigCase{"localWithoutConfigIni_emptyDatabase_withAnOverride",
                   {"--local", "NOMEBACKUP=OUTRO.BKP"},
                   kStored,
                   false,
                   0,
                   File("LOCALHOST", "3050", "", kLocalBackup, "OUTRO.BKP"),
                   Shown("LOCALHOST", "3050", "", kLocalBackup, "OUTRO.BKP"),
                   "CONFIGURAÇÃO: concluído."},
        ConfigCase{"unknownKey_nothingWritten",
                   {"HOST=NOVO", "SENHA=x"},
                   kStored,
                   false,
                   1,
                   std::nullopt,
                   "",
                   "chave desconhecida: SENHA"},
        ConfigCase{"lineBreakInValue_nothingWritten",
                   {"HOST=NOVO", "DATABASE=/srv/a.fdb\n[OUTRA]"},
                   kStored,
                   false,
                   1,
                   std::nullopt,
                   "",
                   "o valor de DATABASE tem uma quebra de linha; nada foi gravado"},
        // The reader gives back 2047 characters (not bytes): one more would be cut on reading. In
        // upper case already, as "Gravar" stores a path where file names ignore case.
        ConfigCase{"longestValueTheReaderGivesBack_stored",
                   {"DATABASE=" + std::string(2045, 'd') + "ÇÃ"},
                   std::nullopt,
                   false,
                   0,
                   NewFile(File("", "", AsPath(std::string(2045, 'd') + "ÇÃ"), "", "")),
                   Shown("", "", AsPath(std::string(2045, 'd') + "ÇÃ"), "", ""),
                   "CONFIGURAÇÃO: concluído."},
        ConfigCase{"valueLongerThanTheReaderGivesBack_nothingWritten",
                   {"LOCALBACKUP=" + std::string(2046, 'b') + "çã"},
                   kStored,
                   false,
                   1,
                   std::nullopt,
                   "",
                   "o valor de LOCALBACKUP tem 2048 caracteres; cabem 2047; nada foi gravado"},
        ConfigCase{"carriageReturnInValue_nothingWritten",
                   {"HOST=NOVO\r"},
                   std::nullopt,
                   false,
                   1,
                   std::nullopt,
                   "",
                   "quebra de linha"},
        ConfigCase{
            "argumentWithoutEquals", {"HOST"}, kStored, false, 1, std::nullopt, "", "argumento sem \"=\""},
        ConfigCase{"keyGivenTwice",
                   {"HOST=A", "host=B"},
                   kStored,
                   false,
                   1,
                   std::nullopt,
                   "",
                   "HOST dada mais de uma vez"},
        ConfigCase{"localGivenTwice",
                   {"--local", "--local"},
                   kStored,
                   false,
                   1,
                   std::nullopt,
                   "",
                   "--local dado mais"},
        ConfigCase{
            "valueNotUtf8", {"HOST=caf\xe9"}, kStored, false, 1, std::nullopt, "", "não é texto UTF-8"}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

#ifndef _WIN32
TEST(ConfiguracaoCommandFailure, aRefusedWriteShowsTheStoresMessagesAndFails) {
  // Declared before the immutable file, so it is destroyed after it: the file is mutable again by
  // the time the folder is removed.
  TempFolder programFolder;
  const std::string before = "[MIGRACAO]\r\nHOST=ANTIGO\r\n";
  // A file the system refuses to write, also to root.
  const ScopedImmutable file(programFolder.Write("migracao.ini", before));
  // Without the attribute the write would succeed and the expectations below would fail for no
  // fault of the program.
  if (!file.Made()) GTEST_SKIP() << "this file system cannot make a file immutable";

  const TerminalResult result = RunTerminal({"configuracao", "HOST=NOVO"}, programFolder.WithSeparator());

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The message names the file by its full path, so it is built from this run's folder. The two
  // blanks after the colon belong to the text.
  const std::string message =
      "Erro na função [GravaINI]:  Unable to write to " + programFolder.WithSeparator() + "migracao.ini\n";
  // The same message is expected five times, as many as there are settings, though only HOST was
  // given: the command stores all five, and a first failure does not stop the others. The closing
  // line then tells that the operation did not reach its end.
  EXPECT_EQ(result.err, message + message + message + message + message +
                            "zelvano3: CONFIGURAÇÃO não chegou ao fim; veja as linhas acima.\n");
  // An immutable file can still be read, so this works while the guard is alive.
  EXPECT_EQ(programFolder.Read("migracao.ini"), before);
}
#endif

TEST(ConfiguracaoCommandFailure, anUnreadableFileWritesNothing) {
  TempFolder programFolder;
  // A folder in the file's place makes the reading fail on its own, without file rights, which
  // would not stop root.
  std::filesystem::create_directory(programFolder.Path() / "migracao.ini");
  const TerminalResult result = RunTerminal({"configuracao", "HOST=NOVO"}, programFolder.WithSeparator());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // This names the reading function, not GravaINI as in the test above: the command must stop at
  // the failed read. Going on would take the unread settings for empty ones and store them so.
  EXPECT_NE(result.err.find("Erro na função [ConfigINI]:  "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("nada foi gravado"), std::string::npos) << result.err;
  // The obstacle must still be there: the command may not replace it with a file of its own.
  EXPECT_TRUE(std::filesystem::is_directory(programFolder.Path() / "migracao.ini"));
}

}  // namespace
