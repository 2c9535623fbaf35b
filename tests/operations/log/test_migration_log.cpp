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

namespace zelvano {
namespace {

const std::string kSenha = "s3gr3d0";

class MigrationLogTest : public ::testing::Test {
 protected:
  test::TempFolder pasta;
  test::RecordingConsole janela;
  MigrationLog log{pasta.WithSeparator(), kSenha};
  LoggingConsole console{janela, log};

  std::string Arquivo() const { return pasta.Read("migracao.log"); }
  // The lines of the file without their date and time; fails on a line without them or
  // without CR LF.
  std::vector<std::string> Linhas() const {
    const std::string texto = Arquivo();
    std::vector<std::string> linhas;
    const std::regex carimbo(R"(^\d\d/\d\d/\d{4} \d\d:\d\d:\d\d (.*)$)");
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = texto.find("\r\n", inicio)) != std::string::npos; inicio = fim + 2) {
      const std::string linha = texto.substr(inicio, fim - inicio);
      std::smatch partes;
      EXPECT_TRUE(std::regex_match(linha, partes, carimbo)) << linha;
      linhas.push_back(partes.size() > 1 ? partes[1].str() : linha);
    }
    EXPECT_EQ(inicio, texto.size()) << "the last line must end with CR LF";
    return linhas;
  }
};

TEST_F(MigrationLogTest, completedOperation_startLineEveryLineEndLine_frontEndGetsTheSame) {
  console.Run("BACKUP", [&] {
    console.AppendLine("gbak: começando");
    console.AppendLine("");
    console.SetProgressMaximum(10);
    console.MarkComplete(Operation::Backup);
  });
  EXPECT_EQ(Linhas(), (std::vector<std::string>{"Início da operação BACKUP", "gbak: começando", "",
                                                "Fim da operação BACKUP: concluída"}));
  EXPECT_EQ(janela.lines, (std::vector<std::string>{"gbak: começando", ""}));
  EXPECT_EQ(janela.completed, std::set<Operation>{Operation::Backup});
  EXPECT_EQ(janela.progress,
            (std::vector<test::RecordingConsole::ProgressChange>{{test::BarChange::MaximumSet, 10}}));
}

TEST_F(MigrationLogTest, operationEndingWithoutMarkingComplete_saysSo) {
  console.Run("BACKUP", [&] { console.AppendLine("............Erro ao copiar arquivo.................."); });
  EXPECT_EQ(Linhas().back(), "Fim da operação BACKUP: terminou sem concluir");
}

TEST_F(MigrationLogTest, failingOperation_logsTheErrorBoxTextAndRethrows) {
  EXPECT_THROW(console.Run("RESTORE",
                           [&] {
                             console.AppendLine("antes");
                             throw std::runtime_error("'' is not a valid integer value");
                           }),
               std::runtime_error);
  EXPECT_EQ(Linhas(),
            (std::vector<std::string>{"Início da operação RESTORE", "antes",
                                      "Fim da operação RESTORE: erro: '' is not a valid integer value."}));
  EXPECT_THROW(console.Run("VERIFICAR", [] { throw 42; }), int);
  EXPECT_EQ(Linhas().back(), "Fim da operação VERIFICAR: erro: Erro desconhecido.");
}

TEST_F(MigrationLogTest, runsAppendToTheFileAndEveryLineOfAMultiLineTextIsStamped) {
  pasta.Write("migracao.log", "linha de ontem\r\n");
  console.Run("CONFIGURAÇÃO", [&] { console.MarkComplete(Operation::Configuracao); });
  EXPECT_THROW(console.Run("INSTALAR",
                           [] { throw std::runtime_error("Unable to complete network request\n-Failed"); }),
               std::runtime_error);
  EXPECT_EQ(Arquivo().rfind("linha de ontem\r\n", 0), 0u);
  pasta.Write("migracao.log", Arquivo().substr(std::string("linha de ontem\r\n").size()));
  EXPECT_EQ(Linhas(), (std::vector<std::string>{
                          "Início da operação CONFIGURAÇÃO", "Fim da operação CONFIGURAÇÃO: concluída",
                          "Início da operação INSTALAR",
                          "Fim da operação INSTALAR: erro: Unable to complete network request", "-Failed."}));
}

TEST_F(MigrationLogTest, password_neverReachesTheFile) {
  EXPECT_THROW(console.Run("BACKUP",
                           [&] {
                             console.AppendLine("senha " + kSenha + " e de novo " + kSenha + kSenha);
                             throw std::runtime_error("login " + kSenha + " recusado");
                           }),
               std::runtime_error);
  EXPECT_EQ(Arquivo().find(kSenha), std::string::npos) << Arquivo();
  EXPECT_EQ(Linhas()[1], "senha ******** e de novo ****************");
  // The window shows the operations' own lines as they are.
  EXPECT_EQ(janela.lines.front(), "senha " + kSenha + " e de novo " + kSenha + kSenha);
}

TEST_F(MigrationLogTest, unwritableFile_operationsRunToTheirEndAndTheLogSaysSoOnce) {
  std::filesystem::create_directory(pasta.Path() / "migracao.log");
  for (int vez = 0; vez < 2; ++vez) {
    bool rodou = false;
    console.Run("BACKUP", [&] {
      console.AppendLine("linha");
      console.MarkComplete(Operation::Backup);
      rodou = true;
    });
    EXPECT_TRUE(rodou);
  }
  EXPECT_THROW(console.Run("RESTORE", [] { throw std::runtime_error("falhou"); }), std::runtime_error);
  std::vector<std::string> avisos;
  for (const auto& linha : janela.lines)
    if (linha.rfind("Aviso: não foi possível gravar o registro da migração em " + log.Path(), 0) == 0)
      avisos.push_back(linha);
  EXPECT_EQ(avisos.size(), 1u);
  EXPECT_EQ(janela.lines, (std::vector<std::string>{"linha", avisos.front(), "linha"}));
  EXPECT_EQ(janela.completed, std::set<Operation>{Operation::Backup});

  // Once the file can be written again, a later failure is told again.
  std::filesystem::remove(pasta.Path() / "migracao.log");
  console.Run("ATUALIZAR", [] {});
  EXPECT_EQ(Linhas().size(), 2u);
  std::filesystem::remove(pasta.Path() / "migracao.log");
  std::filesystem::create_directory(pasta.Path() / "migracao.log");
  console.Run("ATUALIZAR", [] {});
  EXPECT_EQ(janela.lines.back().rfind("Aviso: ", 0), 0u);
}

#ifndef _WIN32
// A FIFO under the log's name would block the operation on its open, until someone reads it.
TEST_F(MigrationLogTest, fifoUnderTheName_notWaitedForOperationsRunAndTheLogSaysSo) {
  ASSERT_EQ(mkfifo((pasta.Path() / "migracao.log").c_str(), 0644), 0);
  bool rodou = false;
  console.Run("BACKUP", [&] {
    console.AppendLine("linha");
    rodou = true;
  });
  EXPECT_TRUE(rodou);
  ASSERT_EQ(janela.lines.size(), 2u);
  EXPECT_EQ(
      janela.lines[1].rfind("Aviso: não foi possível gravar o registro da migração em " + log.Path(), 0), 0u)
      << janela.lines[1];
  EXPECT_NE(janela.lines[1].find("não é um arquivo comum"), std::string::npos) << janela.lines[1];
}
#endif

TEST(ErrorBoxText, fullStopOnlyAfterACharacterAboveIt) {
  const std::pair<std::string, std::string> casos[] = {
      {"abc", "abc."},   {"fim.", "fim."}, {"(x)", "(x)"}, {"", ""},
      {"AÇÃO", "AÇÃO."}, {"1", "1."},      {"  -", "  -"}, {"a/", "a/."},
  };
  for (const auto& [mensagem, texto] : casos) EXPECT_EQ(ErrorBoxText(mensagem), texto) << mensagem;
}

}  // namespace
}  // namespace zelvano
