// The operations from the terminal front end, on the Firebird test server: the same lines as
// in the window on standard output, the exit status, the error box's text on standard error.
#include <gtest/gtest.h>

#include <filesystem>

#include "TerminalRun.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::test;

namespace {

// Trailing newlines are skipped before the search, so blank lines at the end don't count, and text
// that is empty or all newlines gives an empty string. For "a\nb\n" end is 2 and start is 1, so
// the result is substr(2, 1), "b"; with no earlier newline the line starts at 0.
std::string LastLine(const std::string& text) {
  const auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const auto start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class TerminalOperations : public MigrationTest {
 protected:
  void SetUp() override {
    MigrationTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function only, so it has to be
    // asked about here before its settings are used.
    if (IsSkipped() || HasFailure()) return;
    program_.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + programSettings_.user +
                                       "\r\nSENHA=" + programSettings_.password +
                                       "\r\nFBCLIENT3=" + programSettings_.firebird3Client + "\r\n");
  }
  // Gives no standard input; a test that has to answer a question calls RunTerminal itself with a
  // third argument.
  TerminalResult Run(const std::vector<std::string>& arguments) const {
    return RunTerminal(arguments, program_.WithSeparator());
  }
};

// The two operations depend on each other: BACKUP ends by deleting the database, and RESTORE has
// to bring it back from the backup file, so the row read at the end has made the whole trip.
TEST_F(TerminalOperations, backupThenRestore_logLinesOnStandardOutputAndStatusZero) {
  CreateDatabase(Database(),
                 "create table clientes (id integer primary key, nome varchar(40));\n"
                 "insert into clientes values (1, 'JOSÉ');\n");
  WriteUsualSettings("LOCALHOST");

  const TerminalResult backup = Run({"backup"});
  EXPECT_EQ(backup.status, 0) << backup.err;
  // The leading newline asks for "gbak:" at the start of a line, with other output before it.
  EXPECT_NE(backup.out.find("\ngbak:"), std::string::npos) << backup.out;
  EXPECT_NE(backup.out.find("\n............Copiando banco de dados..................\n"), std::string::npos);
  // The deletion has to be the last thing reported, after the copy.
  EXPECT_EQ(LastLine(backup.out), "............Arquivo deletado com sucesso..................");
  EXPECT_EQ(backup.err, "BACKUP: concluído.\n");
  EXPECT_FALSE(Exists(Database()));

  // Run supplies no input, so --sim stands ready to answer if anything is asked.
  const TerminalResult restore = Run({"restore", "--sim"});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_NE(restore.out.find("gbak:"), std::string::npos) << restore.out;
  EXPECT_EQ(LastLine(restore.out), "............Restore Concluido..................");
  EXPECT_EQ(restore.err, "RESTORE: concluído.\n");
  // The accented letter also shows that the text kept its characters through backup and restore.
  EXPECT_NE(Isql(Database(), "select nome from clientes;").find("JOSÉ"), std::string::npos);

  // The same migracao.log as the window's.
  const std::string log = program_.Read("migracao.log");
  // Each text is searched for separately, so their order is not checked. Finding BACKUP's lines
  // after RESTORE shows that the second run adds to the log and does not replace it.
  for (const char* line :
       {"Início da operação BACKUP", "Fim da operação BACKUP: concluída",
        "............Arquivo deletado com sucesso..................", "Início da operação RESTORE",
        "............Restore Concluido..................", "Fim da operação RESTORE: concluída"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(log.find(programSettings_.password), std::string::npos) << "the password is never written";
}

TEST_F(TerminalOperations, aServiceErrorIsTheErrorBoxTextWithStatusOne) {
  WriteUsualSettings("LOCALHOST");  // no database there
  const TerminalResult backup = Run({"backup"});
  EXPECT_EQ(backup.status, 1);
  // The failure has to come before the copy is announced.
  EXPECT_EQ(backup.out.find("Copiando banco de dados"), std::string::npos) << backup.out;
  // Must be an ASSERT: with fewer than two characters, size() - 2 below wraps round and substr
  // throws.
  ASSERT_GE(backup.err.size(), 2u);
  EXPECT_EQ(backup.err.substr(backup.err.size() - 2), ".\n") << backup.err;
  // The message has to name the database file, so the operator can tell which path failed.
  EXPECT_NE(backup.err.find("ZARNEK.FDB"), std::string::npos) << backup.err;
  EXPECT_EQ(backup.err.find("concluído"), std::string::npos) << backup.err;
}

// A column named with a word Firebird 3.0 reserves: BACKUP asks whether to go on.
struct QuestionCase {
  const char* name;
  std::vector<std::string> arguments;
  // Standard input for the run; when empty, the question meets end of input.
  std::string input;
  int status;
  bool databaseDeleted;
  // Compared with LastLine of standard output, so written without its newline.
  const char* lastLine;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class TerminalQuestionDuringBackup : public TerminalOperations,
                                     public testing::WithParamInterface<QuestionCase> {};

TEST_P(TerminalQuestionDuringBackup, answeredOnTheTerminalOrBySim) {
  const QuestionCase& c = GetParam();
  // The quotes let the 3.0 server accept the reserved word as a column name; bare, the CREATE
  // TABLE itself would fail.
  CreateDatabase(Database(), "create table clientes (id integer primary key, \"OFFSET\" integer);\n");
  WriteUsualSettings("LOCALHOST");

  const TerminalResult backup = RunTerminal(c.arguments, program_.WithSeparator(), c.input);

  EXPECT_EQ(backup.status, c.status) << backup.err;
  // The question goes to standard error, while the names that led to it are listed on standard
  // output.
  EXPECT_NE(backup.err.find("Deseja continuar o BACKUP assim mesmo? (s/N) "), std::string::npos)
      << backup.err;
  EXPECT_NE(backup.out.find("Nome reservado no Firebird 3.0: "), std::string::npos) << backup.out;
  EXPECT_EQ(LastLine(backup.out), c.lastLine);
  // A refusal must leave the database in place; going on deletes it at the end, as in an ordinary
  // BACKUP.
  EXPECT_EQ(Exists(Database()), !c.databaseDeleted);
  if (c.status != 0) {
    EXPECT_NE(backup.err.find("BACKUP não chegou ao fim"), std::string::npos) << backup.err;
  }
}

// End of input counts as "n", so a run with nobody to answer changes nothing unless --sim is
// given.
INSTANTIATE_TEST_SUITE_P(
    Answers, TerminalQuestionDuringBackup,
    testing::Values(
        QuestionCase{"endOfInputIsNo",
                     {"backup"},
                     "",
                     1,
                     false,
                     "............Operação interrompida pelo operador; nada foi alterado.................."},
        QuestionCase{"refused",
                     {"backup"},
                     "n\n",
                     1,
                     false,
                     "............Operação interrompida pelo operador; nada foi alterado.................."},
        QuestionCase{"accepted",
                     {"backup"},
                     "s\n",
                     0,
                     true,
                     "............Arquivo deletado com sucesso.................."},
        QuestionCase{"simAnswersInAdvance",
                     {"backup", "--sim"},
                     "",
                     0,
                     true,
                     "............Arquivo deletado com sucesso.................."}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

}  // namespace
