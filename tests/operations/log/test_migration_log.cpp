// migracao.log through the console the operations talk to: every line stamped with date and
// time, a start and an end line per operation, the error text on failure, no password, and a
// file that cannot be written never stops an operation.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <regex>
#include <stdexcept>

#include "operations/log/LoggingConsole.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace zelvano::operations {
namespace {

const std::string kPassword = "s3gr3d0";

// Members are built in the order they are declared, so the folder must come before the log, and
// both the window and the log before the console made from them. The log stays alive while the
// tests read the file, so its lines must have reached the disk by the time Run returns.
class MigrationLogTest : public ::testing::Test {
 protected:
  test::TempFolder folder;
  test::RecordingConsole window;
  MigrationLog log{folder.WithSeparator(), kPassword};
  LoggingConsole console{window, log};

  std::string LogFile() const { return folder.Read("migracao.log"); }
  // The lines of the file without their date and time; fails on a line without them or
  // without CR LF.
  std::vector<std::string> Lines() const {
    // An empty file gives no lines and no failure, as start and size are both 0.
    const std::string contents = LogFile();
    std::vector<std::string> lines;
    // The blank after the time is required even when the text is empty. The dot matches neither CR
    // nor LF, so a bare line break left inside a logged text fails the match.
    const std::regex stamp(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (.*)$)");
    std::size_t start = 0;
    for (std::size_t end; (end = contents.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = contents.substr(start, end - start);
      std::smatch parts;
      EXPECT_TRUE(std::regex_match(line, parts, stamp)) << line;
      // After a failed match parts is empty, so the raw line is kept and shows up in the caller's
      // comparison.
      lines.push_back(parts.size() > 1 ? parts[1].str() : line);
    }
    // start now stands just past the last CR LF; a tail without one leaves it short of the size.
    EXPECT_EQ(start, contents.size()) << "the last line must end with CR LF";
    return lines;
  }
};

TEST_F(MigrationLogTest, completedOperation_startLineEveryLineEndLine_frontEndGetsTheSame) {
  console.Run("BACKUP", [&] {
    console.AppendLine("gbak: começando");
    console.AppendLine("");
    console.SetProgressMaximum(10);
    console.MarkComplete(Operation::Backup);
  });
  // The start and end lines go to the file only, while the window gets just the two appended
  // lines. The empty one is still logged, as a stamp with no text.
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Início da operação BACKUP", "gbak: começando", "",
                                               "Fim da operação BACKUP: concluída"}));
  EXPECT_EQ(window.lines, (std::vector<std::string>{"gbak: começando", ""}));
  EXPECT_EQ(window.completed, std::set<Operation>{Operation::Backup});
  EXPECT_EQ(window.progress,
            (std::vector<test::RecordingConsole::ProgressChange>{{test::BarChange::MaximumSet, 10}}));
}

TEST_F(MigrationLogTest, operationEndingWithoutMarkingComplete_saysSo) {
  // The ending depends on MarkComplete alone: a body that returns normally without it counts as
  // not concluded, whatever its lines say.
  console.Run("BACKUP", [&] { console.AppendLine("............Erro ao copiar arquivo.................."); });
  EXPECT_EQ(Lines().back(), "Fim da operação BACKUP: terminou sem concluir");
}

TEST_F(MigrationLogTest, failingOperation_logsTheErrorBoxTextAndRethrows) {
  EXPECT_THROW(console.Run("RESTORE",
                           [&] {
                             console.AppendLine("antes");
                             throw std::runtime_error("'' is not a valid integer value");
                           }),
               std::runtime_error);
  // The message ends in a letter, so the end line carries it with a full stop added, as
  // ErrorBoxText does.
  EXPECT_EQ(Lines(),
            (std::vector<std::string>{"Início da operação RESTORE", "antes",
                                      "Fim da operação RESTORE: erro: '' is not a valid integer value."}));
  // A thrown value that is no std::exception has no message to log, so a fixed text stands in, and
  // the int still reaches the caller with its own type.
  EXPECT_THROW(console.Run("VERIFICAR", [] { throw 42; }), int);
  EXPECT_EQ(Lines().back(), "Fim da operação VERIFICAR: erro: Erro desconhecido.");
}

TEST_F(MigrationLogTest, runsAppendToTheFileAndEveryLineOfAMultiLineTextIsStamped) {
  folder.Write("migracao.log", "linha de ontem\r\n");
  console.Run("CONFIGURAÇÃO", [&] { console.MarkComplete(Operation::Configuracao); });
  EXPECT_THROW(console.Run("INSTALAR",
                           [] { throw std::runtime_error("Unable to complete network request\n-Failed"); }),
               std::runtime_error);
  // rfind from position 0 can match only at the start, so this checks that the older content is
  // still first.
  EXPECT_EQ(LogFile().rfind("linha de ontem\r\n", 0), 0u);
  // The unstamped older line has to go before Lines(), which fails on a line without date and
  // time.
  folder.Write("migracao.log", LogFile().substr(std::string("linha de ontem\r\n").size()));
  // The LF in the error splits it into two stamped lines. The full stop is added to the whole text
  // before the split, so only "-Failed" gets it.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "Início da operação CONFIGURAÇÃO", "Fim da operação CONFIGURAÇÃO: concluída",
                         "Início da operação INSTALAR",
                         "Fim da operação INSTALAR: erro: Unable to complete network request", "-Failed."}));
}

TEST_F(MigrationLogTest, password_neverReachesTheFile) {
  EXPECT_THROW(console.Run("BACKUP",
                           [&] {
                             console.AppendLine("senha " + kPassword + " e de novo " + kPassword + kPassword);
                             throw std::runtime_error("login " + kPassword + " recusado");
                           }),
               std::runtime_error);
  EXPECT_EQ(LogFile().find(kPassword), std::string::npos) << LogFile();
  // Index 0 is the start line. One occurrence becomes eight asterisks whatever its length, so two
  // side by side give sixteen.
  EXPECT_EQ(Lines()[1], "senha ******** e de novo ****************");
  // The window shows the operations' own lines as they are.
  EXPECT_EQ(window.lines.front(), "senha " + kPassword + " e de novo " + kPassword + kPassword);
}

TEST_F(MigrationLogTest, unwritableFile_operationsRunToTheirEndAndTheLogSaysSoOnce) {
  // A directory under the log's name makes opening it for writing fail, whatever the user's
  // rights.
  std::filesystem::create_directory(folder.Path() / "migracao.log");
  for (int pass = 0; pass < 2; ++pass) {
    bool ran = false;
    console.Run("BACKUP", [&] {
      console.AppendLine("linha");
      console.MarkComplete(Operation::Backup);
      ran = true;
    });
    EXPECT_TRUE(ran);
  }
  EXPECT_THROW(console.Run("RESTORE", [] { throw std::runtime_error("falhou"); }), std::runtime_error);
  std::vector<std::string> warnings;
  for (const auto& line : window.lines)
    if (line.rfind("Aviso: não foi possível gravar o registro da migração em " + log.Path(), 0) == 0)
      warnings.push_back(line);
  EXPECT_EQ(warnings.size(), 1u);
  // The start line already fails, yet the warning follows "linha": it is held until the body has
  // run. The second pass and the failing RESTORE add none.
  EXPECT_EQ(window.lines, (std::vector<std::string>{"linha", warnings.front(), "linha"}));
  EXPECT_EQ(window.completed, std::set<Operation>{Operation::Backup});

  // Once the file can be written again, a later failure is told again.
  std::filesystem::remove(folder.Path() / "migracao.log");
  console.Run("ATUALIZAR", [] {});
  // Just the start and end of this run: lines lost while the file was blocked are not written
  // afterwards. The successful write is also what lets the next failure be told.
  EXPECT_EQ(Lines().size(), 2u);
  std::filesystem::remove(folder.Path() / "migracao.log");
  std::filesystem::create_directory(folder.Path() / "migracao.log");
  console.Run("ATUALIZAR", [] {});
  EXPECT_EQ(window.lines.back().rfind("Aviso: ", 0), 0u);
}

#ifndef _WIN32
// A FIFO under the log's name would block the operation on its open, until someone reads it.
TEST_F(MigrationLogTest, fifoUnderTheName_notWaitedForOperationsRunAndTheLogSaysSo) {
  ASSERT_EQ(mkfifo((folder.Path() / "migracao.log").c_str(), 0644), 0);
  bool ran = false;
  console.Run("BACKUP", [&] {
    console.AppendLine("linha");
    ran = true;
  });
  EXPECT_TRUE(ran);
  // Fatal on a mismatch, because index 1 is read below.
  ASSERT_EQ(window.lines.size(), 2u);
  EXPECT_EQ(
      window.lines[1].rfind("Aviso: não foi possível gravar o registro da migração em " + log.Path(), 0), 0u)
      << window.lines[1];
  EXPECT_NE(window.lines[1].find("não é um arquivo comum"), std::string::npos) << window.lines[1];
}
#endif

// The last character is compared with the full stop by its code: ")" and "-" lie below it and stay
// as they are, "/" is the next one above and gets it. An empty message stays empty.
TEST(ErrorBoxText, fullStopOnlyAfterACharacterAboveIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"abc", "abc."},   {"fim.", "fim."}, {"(x)", "(x)"}, {"", ""},
      {"AÇÃO", "AÇÃO."}, {"1", "1."},      {"  -", "  -"}, {"a/", "a/."},
  };
  for (const auto& [message, contents] : cases) EXPECT_EQ(ErrorBoxText(message), contents) << message;
}

}  // namespace
}  // namespace zelvano::operations
