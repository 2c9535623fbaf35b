// INSTALAR, VERIFICAR and ATUALIZAR against a real HTTP server on loopback, with programs
// signed by the real minisign tool. Only the launcher and the 64-bit test are replaced.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "download/LoopbackServer.h"
#include "download/MinisignTool.h"
#include "operations/DownloadOperations.h"
#include "platform/Platform.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace zelvano {
namespace {

using Change = test::RecordingConsole::ProgressChange;

// Discards the warnings of the TMigracao that the INSTALAR test builds.
class SilentAviso : public Aviso {
 public:
  void MsgWarning(const std::string&) override {}
};

// Builds repeatable content whose bytes change with position, so lost or misplaced parts of a
// download show up. The product is taken modulo 251 before the seed is added: with seed 't' (116),
// byte 0 is 116, byte 1 is 123 and byte 36 is 117, since 252 % 251 is 1. The pattern repeats every
// 251 bytes, and different seeds give different files.
std::string Program(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

// Only the start of the line: the reason follows in parentheses, and FailureLines matches on this
// prefix.
const std::string kFalhou =
    "............O arquivo baixado Tekmora.exe não foi executado: falhou na verificação de autenticidade";
const std::string kAguardeBd = "Aguarde enquanto baixamos o arquivo de Atualização do BD";

// Gives each test its own server, signing key, program folder and console. A test registers files
// on the server, starts it, clicks through Operations(), then reads the console, the folder and
// the launched paths.
class DownloadOperationsTest : public ::testing::Test {
 protected:
  test::TempFolder pasta;    // the program's folder
  test::TempFolder fabrica;  // where the maker signs
  // Members are initialised in declaration order, so fabrica must stay above maker, which takes
  // its path.
  test::MinisignTool maker{fabrica.path() / "chave"};
  test::LoopbackServer server;
  test::RecordingConsole console;
  // Filled by the replaced launcher: a path here means the program would have been run.
  std::vector<std::string> started;
  // Read through a lambda at the moment it is asked for, so a test may change it between clicks.
  bool windows64 = true;
  // The progress checks and range requests repeat this size, 65432, as a literal; change them
  // together.
  const std::string tekmora = Program(65432, 't');

  ProgramSettings Programa() {
    ProgramSettings programa;
    programa.UrlDownload = server.Url("/programas");
    programa.ChavePublica = maker.PublicKey();
    return programa;
  }

  // The lambdas capture this fixture, so the returned object must not outlive the test. Tests use
  // it as a temporary, one per click, so nothing carries over in memory from one click to the
  // next: only the folder, the server and the console do.
  std::unique_ptr<DownloadOperations> Operations(ProgramSettings programa) {
    auto operations =
        std::make_unique<DownloadOperations>(console, std::move(programa), pasta.withSeparator());
    operations->SetLauncher([this](const std::string& path) { started.push_back(path); });
    operations->SetIsWindows64([this] { return windows64; });
    // Keeps the stalled-server test short; a longer timeout would make it wait that much longer.
    operations->SetReadTimeout(std::chrono::seconds(1));
    return operations;
  }
  std::unique_ptr<DownloadOperations> Operations() { return Operations(Programa()); }

  // The maker's signature of `content` (signed as `signedAs`, with the tool's own default
  // comment naming the file).
  std::string Signature(const std::string& content, const std::string& signedAs,
                        const test::MinisignTool& key, bool legacy = false) {
    // The file is written under signedAs because the tool's default comment takes the name from
    // it. Nothing is served here: the caller chooses the path, so a test can pair a signature with
    // other bytes or another name to get a refusal.
    const auto file = fabrica.write(signedAs, content);
    return key.Sign(file, std::nullopt, legacy);
  }

  // Serves the file with its valid signature at the same path plus ".minisig", the pair a
  // successful click needs. Tests call it before server.Start().
  void Publish(const std::string& name, const std::string& content) {
    server.ServeFile("/programas/" + name, content);
    server.ServeFile("/programas/" + name + ".minisig", Signature(content, name, maker));
  }

  // Collects lines that begin with kFalhou, in log order; an empty result means no file was
  // refused.
  std::vector<std::string> FailureLines() const {
    std::vector<std::string> failures;
    for (const auto& line : console.lines)
      if (line.rfind(kFalhou, 0) == 0) failures.push_back(line);
    return failures;
  }
};

TEST_F(DownloadOperationsTest, verificar_downloadsVerifiesAndStartsTheProgram) {
  console.lines = {"linha de outra operação"};
  Publish("Tekmora.exe", tekmora);
  server.Start();
  Operations()->Verificar();

  EXPECT_EQ(console.clears, 1);
  EXPECT_EQ(console.lines, std::vector<std::string>{kAguardeBd});
  EXPECT_EQ(console.pauses, std::vector<int>{2000});
  EXPECT_EQ(pasta.read("Tekmora.exe"), tekmora);
  EXPECT_EQ(started, std::vector<std::string>{pasta.withSeparator() + "Tekmora.exe"});
  EXPECT_TRUE(console.completed.count(Botao::Verificar));

  // Four entries are the least that covers the three fixed ones and a final position.
  ASSERT_GE(console.progress.size(), 4u);
  // The bar is first reset to 0, then given the full size with 'M', then set to the bytes already
  // on disk: 0 here, 40000 when a part file is resumed. After that only positions follow, ending
  // at the full size.
  EXPECT_EQ(console.progress[0], (Change{'P', 0}));
  EXPECT_EQ(console.progress[1], (Change{'M', 65432}));
  EXPECT_EQ(console.progress[2], (Change{'P', 0}));
  EXPECT_EQ(console.progress.back(), (Change{'P', 65432}));
  for (std::size_t i = 3; i < console.progress.size(); ++i) EXPECT_EQ(console.progress[i].what, 'P');
}

TEST_F(DownloadOperationsTest, instalar_takesTheRowOfTheSystemsBitness) {
  struct Row {
    bool windows64;
    const char* line;
    const char* file;
    const char* other;
    int versaoFb;
  };
  // Both installers are published, so a wrong choice would download without error and is caught
  // only by the file names, the log line and the version number.
  const Row rows[] = {
      {true, "............Baixando Firebird de 64 Bits..................", "Firebird3_x64.exe",
       "Firebird3_x32.exe", 64},
      {false, "............Baixando Firebird de 32 Bits..................", "Firebird3_x32.exe",
       "Firebird3_x64.exe", 32},
  };
  Publish("Firebird3_x64.exe", Program(30000, '6'));
  Publish("Firebird3_x32.exe", Program(20000, '3'));
  server.Start();

  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // Without this the first row's Firebird3_x64.exe would still be there in the second row and
    // fail its check that the other file is absent.
    for (const auto& entry : std::filesystem::directory_iterator(pasta.path()))
      std::filesystem::remove(entry);
    started.clear();
    windows64 = row.windows64;
    // A new object for each row, so VersaoFb() can only come from this click.
    TMigracao migra(std::make_unique<SilentAviso>(), pasta.withSeparator());

    Operations()->Instalar(migra);

    EXPECT_EQ(console.lines,
              (std::vector<std::string>{
                  row.line, "Aguarde enquanto baixamos o arquivo de instalação do Firebird 3.0"}));
    EXPECT_EQ(migra.VersaoFb(), row.versaoFb);
    EXPECT_TRUE(platform::IsFile(pasta.withSeparator() + row.file));
    EXPECT_FALSE(std::filesystem::exists(pasta.path() / row.other));
    EXPECT_EQ(started, std::vector<std::string>{pasta.withSeparator() + row.file});
    EXPECT_TRUE(console.completed.count(Botao::Instalar));
  }
  // The console is shared by both rows, one clear each; that is also why each row finds just its
  // own two lines.
  EXPECT_EQ(console.clears, 2);
}

TEST_F(DownloadOperationsTest, atualizar_keepsTheLogAndStartsTheFileItSaved) {
  const std::string update = Program(40000, 'u');
  console.lines = {"linha de outra operação"};
  Publish("Update.exe", update);
  server.Start();
  Operations()->Atualizar();

  // Unlike VERIFICAR, this operation keeps the earlier log, so the line from the other operation
  // must still come first.
  EXPECT_EQ(console.clears, 0);
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"linha de outra operação",
                                      "Aguarde enquanto baixamos o arquivo de Atualização do sistema"}));
  std::vector<std::string> saved;
  // Listing the whole folder proves two things: the file served as Update.exe is saved as
  // update.exe, and no part or signature file stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(pasta.path()))
    saved.push_back(platform::FromPath(entry.path().filename()));
  EXPECT_EQ(saved, std::vector<std::string>{"update.exe"});
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(platform::IsFile(started[0])) << started[0];
  EXPECT_EQ(pasta.read(platform::FromPath(platform::ToPath(started[0]).filename())), update);
  EXPECT_TRUE(console.completed.count(Botao::Atualizar));
}

TEST_F(DownloadOperationsTest, partLeftByAnEarlierClick_barStartsAtTheBytesAlreadyThere) {
  // A true prefix of the published file: 40000 of 65432 bytes are there, so the request asks for
  // the rest from offset 40000 and the joined file still matches its signature.
  pasta.write("Tekmora.exe.part", tekmora.substr(0, 40000));
  Publish("Tekmora.exe", tekmora);
  server.Start();
  Operations()->Verificar();

  EXPECT_EQ(server.RangesAsked("/programas/Tekmora.exe"), std::vector<std::string>{"bytes=40000-"});
  ASSERT_GE(console.progress.size(), 3u);
  EXPECT_EQ(console.progress[0], (Change{'P', 0}));
  EXPECT_EQ(console.progress[1], (Change{'M', 65432}));
  EXPECT_EQ(console.progress[2], (Change{'P', 40000}));
  EXPECT_EQ(console.progress.back(), (Change{'P', 65432}));
  EXPECT_EQ(started, std::vector<std::string>{pasta.withSeparator() + "Tekmora.exe"});
}

TEST_F(DownloadOperationsTest, unreachableServer_barAtZeroNoErrorButtonMarkedNothingStarted) {
  auto programa = Programa();
  {
    // Started only to get a loopback address; the server is destroyed at the end of the block, so
    // the URL kept in programa has nobody answering.
    test::LoopbackServer closed;
    closed.Start();
    programa.UrlDownload = closed.Url("/programas");
  }
  EXPECT_NO_THROW(Operations(programa)->Verificar());

  // No size ever arrives, so the bar gets its reset to 0 and no 'M' entry.
  EXPECT_EQ(console.progress, std::vector<Change>{(Change{'P', 0})});
  EXPECT_EQ(pasta.read("Tekmora.exe.part"), "");
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(FailureLines().size(), 1u);
  EXPECT_TRUE(console.completed.count(Botao::Verificar));
}

TEST_F(DownloadOperationsTest, notFound_startsAnEarlierGoodCopyOnlyWhenThereIsOne) {
  // The program is missing but its signature is served, so a copy already in the folder can still
  // be checked.
  server.ServeStatus("/programas/Tekmora.exe", 404);
  server.ServeFile("/programas/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
  server.Start();

  Operations()->Verificar();
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(FailureLines(),
            std::vector<std::string>{kFalhou + " (arquivo não encontrado).................."});
  EXPECT_FALSE(std::filesystem::exists(pasta.path() / "Tekmora.exe"));

  // The same 404 again, now with a copy that matches the signature: it is started, and the log has
  // no failure line because the second click cleared the first one's.
  pasta.write("Tekmora.exe", tekmora);
  Operations()->Verificar();
  EXPECT_EQ(pasta.read("Tekmora.exe"), tekmora);
  EXPECT_EQ(started, std::vector<std::string>{pasta.withSeparator() + "Tekmora.exe"});
  EXPECT_TRUE(FailureLines().empty());
}

TEST_F(DownloadOperationsTest, fileThatFailsVerification_isNotStartedAndTheLogSaysWhy) {
  test::MinisignTool stranger{fabrica.path() / "estranho"};
  struct Case {
    const char* what;
    // Registers the case's files and may change its settings, so it has to run before the server
    // starts.
    std::function<void(ProgramSettings&)> prepare;
    const char* reason;
  };
  const Case cases[] = {
      {"tampered file",
       [&](ProgramSettings&) {
         // The signature covers tekmora without the five added bytes, so the key is right and only
         // the content differs.
         server.ServeFile("/a/Tekmora.exe", tekmora + "virus");
         server.ServeFile("/a/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
       },
       "assinatura não confere com o arquivo"},
      {"signed by another key",
       [&](ProgramSettings&) {
         server.ServeFile("/b/Tekmora.exe", tekmora);
         server.ServeFile("/b/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", stranger));
       },
       "assinatura feita por outra chave"},
      {"signature of another program",
       [&](ProgramSettings&) {
         server.ServeFile("/c/Tekmora.exe", tekmora);
         // Bytes and key are both right here; only the file name in the signature's comment
         // differs. Without a check of that name, any program signed by the maker could be served
         // in place of another.
         server.ServeFile("/c/Tekmora.exe.minisig", Signature(tekmora, "Update.exe", maker));
       },
       "a assinatura é de outro arquivo"},
      {"missing signature", [&](ProgramSettings&) { server.ServeFile("/d/Tekmora.exe", tekmora); },
       "assinatura não encontrada no servidor"},
      {"legacy signature",
       [&](ProgramSettings&) {
         server.ServeFile("/e/Tekmora.exe", tekmora);
         server.ServeFile("/e/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker, true));
       },
       "assinatura no formato antigo, sem pré-hash, recusada"},
      {"no key set",
       [&](ProgramSettings& programa) {
         // The signature is valid, so an empty key must be a refusal in itself and not a way to
         // skip the check.
         programa.ChavePublica.clear();
         server.ServeFile("/f/Tekmora.exe", tekmora);
         server.ServeFile("/f/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
       },
       "chave pública do fabricante não configurada"},
  };
  std::vector<ProgramSettings> programas;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    programas.push_back(Programa());
    // The case's position picks its folder: index 0 gives "/a", index 2 gives "/c". The paths
    // inside prepare are written out by hand, so inserting or reordering cases means changing
    // those letters too.
    programas.back().UrlDownload = server.Url("/" + std::string(1, static_cast<char>('a' + i)));
    cases[i].prepare(programas.back());
  }
  server.Start();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    started.clear();
    // Starts each case without a final file from the one before; remove does nothing when the file
    // is absent.
    std::filesystem::remove(pasta.path() / "Tekmora.exe");
    Operations(programas[i])->Verificar();

    EXPECT_TRUE(started.empty());
    EXPECT_EQ(FailureLines(),
              std::vector<std::string>{kFalhou + " (" + cases[i].reason + ").................."});
    // A refused file still marks the button; only an exception, as in the next test, leaves it
    // unmarked.
    EXPECT_TRUE(console.completed.count(Botao::Verificar));
  }
}

TEST_F(DownloadOperationsTest, finalFileThatCannotBeDeleted_raisesAndLeavesTheButtonAsItWas) {
  // A directory with a file in it takes the place of the final file, so deleting it fails.
  std::filesystem::create_directory(pasta.path() / "Tekmora.exe");
  pasta.write("Tekmora.exe/em-uso.txt", "x");
  Publish("Tekmora.exe", tekmora);
  server.Start();

  try {
    Operations()->Verificar();
    // FAIL records the failure and returns without throwing, so the handler below does not catch
    // it.
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Não foi possível excluir o arquivo: " + pasta.withSeparator() + "Tekmora.exe");
  }
  // The waiting line is logged before the deletion is tried, and the exception leaves before the
  // button is marked.
  EXPECT_EQ(console.lines, std::vector<std::string>{kAguardeBd});
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(console.completed.empty());
}

TEST_F(DownloadOperationsTest, serverThatStalls_endsAfterTheReadTimeoutWithoutStartingAnything) {
  // The server sends the first 20000 bytes and then goes quiet, so only the one-second read
  // timeout set in Operations() ends the click.
  server.ServeStalling("/programas/Tekmora.exe", tekmora, 20000);
  server.ServeFile("/programas/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
  server.Start();
  Operations()->Verificar();

  // The bytes received are kept in the part file, from which a later click can resume as in the
  // part-file test above.
  EXPECT_EQ(pasta.read("Tekmora.exe.part"), tekmora.substr(0, 20000));
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(FailureLines().size(), 1u);
  EXPECT_TRUE(console.completed.count(Botao::Verificar));
}

}  // namespace
}  // namespace zelvano
