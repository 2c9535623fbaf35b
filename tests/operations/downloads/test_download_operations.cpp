// INSTALAR, VERIFICAR and ATUALIZAR against a real HTTP server on loopback, with programs
// signed by the real minisign tool. Only the launcher and the 64-bit test are replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "operations/downloads/DownloadOperations.h"
#include "platform/Files.h"
#include "support/LoopbackServer.h"
#include "support/MinisignTool.h"
#include "support/RaisedError.h"
#include "support/RecordingConsole.h"
#include "support/TempFolder.h"

namespace zelvano::operations {
namespace {

using Change = test::RecordingConsole::ProgressChange;
using test::BarChange;

// Stands in for the warning box, so that building a TMigracao shows nothing and waits for nobody.
class SilentAviso : public settings::Aviso {
 public:
  void MsgWarning(const std::string&) override {}
};

// Makes repeatable contents: the same size and seed give the same bytes, while another seed gives
// a different program. Expected files and signatures can thus be rebuilt instead of stored.
std::string Program(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  // The product is taken modulo 251 before the seed is added. With seed 't' (116), byte 0 is 116,
  // byte 1 is 123 and byte 36 is 117, as 252 % 251 is 1.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
  return bytes;
}

// Opens both the error raised and its log line; the log line adds the dots around it.
const std::string kNotStarted = "O arquivo baixado Tekmora.exe não foi executado: ";
const std::string kAguardeBd = "Aguarde enquanto baixamos o arquivo de Atualização do BD";
const std::string kEarlierCopy =
    "............Executando a cópia anterior de Tekmora.exe, conferida com a assinatura "
    "guardada..................";

// Each test publishes files on the loopback server, runs one operation through Operations() and
// then reads the recording console, the program's folder and the list of started paths.
class DownloadOperationsTest : public ::testing::Test {
 protected:
  test::TempFolder programFolder;  // the program's folder
  test::TempFolder fabrica;        // where the maker signs
  // Declared after fabrica because the key is created inside that folder; members are built in
  // this order and destroyed in the reverse one.
  test::MinisignTool maker{fabrica.Path() / "chave"};
  test::LoopbackServer server;
  test::RecordingConsole console;
  // Paths handed to the replaced launcher, in order. Empty means that nothing was started.
  std::vector<std::string> started;
  std::string launchRefusal;  // the system's reason when a start fails; empty: it starts
  bool windows64 = true;
  const std::string tekmora = Program(65432, 't');
  // Limits in seconds, so that every hostile server is given up on within a few.
  std::chrono::seconds readTimeout{10};

  // The tests here call this after server.Start(), with the folder that selects which set of
  // served files the operation sees.
  settings::ProgramSettings SettingsFor(const std::string& folder = "/programas") {
    settings::ProgramSettings settings;
    settings.downloadUrl = server.Url(folder);
    settings.publicKey = maker.PublicKey();
    return settings;
  }

  std::unique_ptr<DownloadOperations> Operations(settings::ProgramSettings settings) {
    auto operations =
        std::make_unique<DownloadOperations>(console, std::move(settings), programFolder.WithSeparator());
    // The launcher captures the fixture and reads launchRefusal when called, so a test may set it
    // after building the operations, which must not outlive the fixture. A refused start is not
    // recorded.
    operations->SetLauncher([this](const std::string& path, std::string& error) {
      if (!launchRefusal.empty()) {
        error = launchRefusal;
        return false;
      }
      started.push_back(path);
      return true;
    });
    operations->SetIsWindows64([this] { return windows64; });
    // Unlike the launcher's reason, this limit is copied now, so a test that wants another one
    // must set readTimeout before calling Operations().
    operations->SetReadTimeout(readTimeout);
    operations->SetSignatureTimeLimit(std::chrono::seconds(2));
    // A transfer below 1024 bytes per second for 2 seconds is given up. This is apart from the
    // read timeout, which a server sending a byte now and then would never reach.
    operations->SetMinimumSpeed(1024, std::chrono::seconds(2));
    return operations;
  }
  std::unique_ptr<DownloadOperations> Operations() { return Operations(SettingsFor()); }

  // The maker's signature of `content`, signed as `signedAs` with the tool's own default
  // comment naming the file, or with `comment`.
  std::string Signature(const std::string& content, const std::string& signedAs,
                        const test::MinisignTool& key,
                        const std::optional<std::string>& comment = std::nullopt, bool legacy = false) {
    // The content is written under the name it is to be signed as, since the tool's default
    // comment takes the file's name from there. Signing under another name is how a test gets a
    // signature for the wrong program.
    const auto file = fabrica.Write(signedAs, content);
    return key.Sign(file, comment, legacy);
  }

  // Serves `content` and its signature under `folder`; returns the signature.
  std::string Publish(const std::string& name, const std::string& content,
                      const std::string& folder = "/programas") {
    // Both files are served under the same folder, the signature with ".minisig" added to the
    // program's name. It is returned so that a test can compare it with the one kept on disk.
    const std::string signature = Signature(content, name, maker);
    server.ServeFile(folder + "/" + name, content);
    server.ServeFile(folder + "/" + name + ".minisig", signature);
    return signature;
  }

  // Runs VERIFICAR and returns the message of the error it must raise.
  std::string VerificarError(settings::ProgramSettings settings) {
    const auto error =
        test::RaisedError<std::runtime_error>([&] { Operations(std::move(settings))->RunVerificar(); });
    // An empty message means that nothing was raised, and this reports it here, where the caller
    // would just see a text that differs.
    EXPECT_NE(error, "") << "expected an exception";
    return error;
  }

  // Picks the log lines that say the program was not run, leaving out progress and waiting lines,
  // so that tests can demand exactly one.
  std::vector<std::string> FailureLines() const {
    std::vector<std::string> failures;
    for (const auto& line : console.lines)
      if (line.rfind("............" + kNotStarted, 0) == 0) failures.push_back(line);
    return failures;
  }
};

// A refused elevation or a start blocked by an antivirus: the verified file stays, but the
// operation fails with the system's reason and the button does not turn green.
TEST_F(DownloadOperationsTest, verificar_programThatDidNotStartIsAFailureWithTheSystemsReason) {
  Publish("Tekmora.exe", tekmora);
  server.Start();
  // Everything up to the start is good here: the file is published and signed by the maker, so
  // this reason is the sole cause of failure.
  launchRefusal = "a execução como administrador foi recusada";

  const auto error = VerificarError(SettingsFor());

  EXPECT_EQ(error, kNotStarted + "não foi possível iniciá-lo (a execução como administrador foi recusada)");
  // The log line is the error raised with the dots around it, so the log and the error box cannot
  // tell different stories.
  EXPECT_EQ(FailureLines(), std::vector<std::string>{"............" + error + ".................."});
  EXPECT_EQ(programFolder.Read("Tekmora.exe"), tekmora);
  EXPECT_TRUE(console.completed.empty());
}

TEST_F(DownloadOperationsTest, verificar_downloadsVerifiesKeepsTheSignatureAndStartsTheProgram) {
  // A line of another operation, put there to show that VERIFICAR clears the log before writing
  // its own.
  console.lines = {"linha de outra operação"};
  const std::string signature = Publish("Tekmora.exe", tekmora);
  server.Start();
  Operations()->RunVerificar();

  EXPECT_EQ(console.clears, 1);
  EXPECT_EQ(console.lines, std::vector<std::string>{kAguardeBd});
  EXPECT_EQ(console.pauses, std::vector<int>{2000});
  EXPECT_EQ(programFolder.Read("Tekmora.exe"), tekmora);
  // The signature is kept beside the program byte for byte, because a later run without a server
  // verifies the copy against it.
  EXPECT_EQ(programFolder.Read("Tekmora.exe.minisig"), signature);
  EXPECT_EQ(started, std::vector<std::string>{programFolder.WithSeparator() + "Tekmora.exe"});
  EXPECT_TRUE(console.completed.count(Operation::Verificar));

  // The bar is set to 0, given the full size as maximum, set to the starting position and then
  // moved up to 65432. Four entries are the least that include one movement.
  ASSERT_GE(console.progress.size(), 4u);
  EXPECT_EQ(console.progress[0], (Change{BarChange::PositionSet, 0}));
  EXPECT_EQ(console.progress[1], (Change{BarChange::MaximumSet, 65432}));
  EXPECT_EQ(console.progress[2], (Change{BarChange::PositionSet, 0}));
  EXPECT_EQ(console.progress.back(), (Change{BarChange::PositionSet, 65432}));
  for (std::size_t i = 3; i < console.progress.size(); ++i)
    EXPECT_EQ(console.progress[i].what, BarChange::PositionSet);
}

// The bitness chooses the log line, the file to download and the version number stored in the
// TMigracao; both files are served, so a wrong choice would still download and show up in the
// checks.
TEST_F(DownloadOperationsTest, instalar_takesTheRowOfTheSystemsBitness) {
  struct Row {
    bool windows64;
    const char* line;
    const char* file;
    const char* other;
    int versaoFb;
  };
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
    // Emptied for each row, or the installer saved by the first row would still be there and break
    // the check that the other file is absent.
    for (const auto& entry : std::filesystem::directory_iterator(programFolder.Path()))
      std::filesystem::remove(entry);
    started.clear();
    windows64 = row.windows64;
    settings::TMigracao migra(std::make_unique<SilentAviso>(), programFolder.WithSeparator());

    Operations()->RunInstalar(migra);

    // The whole log can be compared although the console is shared by both rows, because each run
    // clears it first.
    EXPECT_EQ(console.lines,
              (std::vector<std::string>{
                  row.line, "Aguarde enquanto baixamos o arquivo de instalação do Firebird 3.0"}));
    EXPECT_EQ(migra.VersaoFb(), row.versaoFb);
    EXPECT_TRUE(platform::IsFile(programFolder.WithSeparator() + row.file));
    EXPECT_FALSE(std::filesystem::exists(programFolder.Path() / row.other));
    EXPECT_EQ(started, std::vector<std::string>{programFolder.WithSeparator() + row.file});
    EXPECT_TRUE(console.completed.count(Operation::Instalar));
  }
  // One clear for each of the two rows.
  EXPECT_EQ(console.clears, 2);
}

TEST_F(DownloadOperationsTest, atualizar_keepsTheLogAndStartsTheFileItSaved) {
  const std::string update = Program(40000, 'u');
  // The opposite of VERIFICAR: this line has to survive, since ATUALIZAR adds to the log and does
  // not clear it.
  console.lines = {"linha de outra operação"};
  // Served with a capital letter but saved as "update.exe". On a file system that tells the two
  // apart, starting the served name would find no file.
  Publish("Update.exe", update);
  server.Start();
  Operations()->RunAtualizar();

  EXPECT_EQ(console.clears, 0);
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"linha de outra operação",
                                      "Aguarde enquanto baixamos o arquivo de Atualização do sistema"}));
  std::vector<std::string> saved;
  for (const auto& entry : std::filesystem::directory_iterator(programFolder.Path()))
    saved.push_back(platform::FromPath(entry.path().filename()));
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, (std::vector<std::string>{"update.exe", "update.exe.minisig"}));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(platform::IsFile(started[0])) << started[0];
  // The name is taken from the started path, so the bytes compared are those of the very file that
  // was launched.
  EXPECT_EQ(programFolder.Read(platform::FromPath(platform::ToPath(started[0]).filename())), update);
  EXPECT_TRUE(console.completed.count(Operation::Atualizar));
}

TEST_F(DownloadOperationsTest, partLeftByAnEarlierClick_barStartsAtTheBytesAlreadyThere) {
  // The first 40000 of 65432 bytes are already there, so the request must ask from byte 40000 on
  // and fetch the remaining 25432.
  programFolder.Write("Tekmora.exe.part", tekmora.substr(0, 40000));
  Publish("Tekmora.exe", tekmora);
  server.Start();
  Operations()->RunVerificar();

  EXPECT_EQ(server.RangesAsked("/programas/Tekmora.exe"), std::vector<std::string>{"bytes=40000-"});
  ASSERT_GE(console.progress.size(), 3u);
  EXPECT_EQ(console.progress[0], (Change{BarChange::PositionSet, 0}));
  EXPECT_EQ(console.progress[1], (Change{BarChange::MaximumSet, 65432}));
  // The maximum stays the size of the whole file, 65432, and not of the part still to come; the
  // bar therefore starts at 40000 instead of 0.
  EXPECT_EQ(console.progress[2], (Change{BarChange::PositionSet, 40000}));
  EXPECT_EQ(console.progress.back(), (Change{BarChange::PositionSet, 65432}));
  EXPECT_EQ(started, std::vector<std::string>{programFolder.WithSeparator() + "Tekmora.exe"});
}

TEST_F(DownloadOperationsTest, sizeNotAnnounced_barWithoutMaximumCountsTheBytes) {
  server.ServeUnsized("/programas/Tekmora.exe", tekmora);
  server.ServeFile("/programas/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
  server.Start();
  Operations()->RunVerificar();

  ASSERT_GE(console.progress.size(), 4u);
  EXPECT_EQ(console.progress[0], (Change{BarChange::PositionSet, 0}));
  // A maximum of 0 stands for a size not known. The positions still count the bytes received, and
  // the last one is the full size.
  EXPECT_EQ(console.progress[1], (Change{BarChange::MaximumSet, 0}));
  EXPECT_EQ(console.progress[2], (Change{BarChange::PositionSet, 0}));
  EXPECT_EQ(console.progress[3], (Change{BarChange::PositionSet, 10000}));
  EXPECT_EQ(console.progress.back(), (Change{BarChange::PositionSet, 65432}));
  EXPECT_EQ(started, std::vector<std::string>{programFolder.WithSeparator() + "Tekmora.exe"});
}

// A server that drips the file without a length would hold the operation for days: the
// operator ends it from another thread (the window's Esc, the terminal's Ctrl+C).
TEST_F(DownloadOperationsTest, dripWithoutLengthCancelledFromAnotherThread_partKeptNothingReplacedOrStarted) {
  const std::string earlier = Program(5000, 'v');
  programFolder.Write("Tekmora.exe", earlier);
  server.ServeUnsizedDribbling("/programas/Tekmora.exe", Program(1 << 20, 'n'),
                               std::chrono::milliseconds(200));
  // The signature is a valid one for the full file, so the cancel is the one reason left for the
  // failure.
  server.ServeFile("/programas/Tekmora.exe.minisig", Signature(Program(1 << 20, 'n'), "Tekmora.exe", maker));
  Publish("Update.exe", Program(3000, 'u'));
  server.Start();
  const auto operations = Operations();
  std::promise<void> bytesArrived;
  std::once_flag once;
  // Position 0 is reported when the bar is reset, before data arrives, so it is ignored. Later
  // positions come many times and a promise may be fulfilled just once, hence the once_flag.
  console.onPosition = [&](std::int64_t position) {
    if (position > 0) std::call_once(once, [&] { bytesArrived.set_value(); });
  };
  // Waits for the first bytes before cancelling, so that the cancel falls in the middle of the
  // transfer and not before it began.
  std::thread operator_([&] {
    bytesArrived.get_future().wait();
    operations->CancelDownload();
  });

  const auto error = test::RaisedError<std::runtime_error>([&] { operations->RunVerificar(); });
  // Joined before the checks, because a failed assertion that returns with the thread still
  // joinable would end the whole test program.
  operator_.join();

  EXPECT_NE(error.find("download cancelado pelo operador"), std::string::npos) << error;
  EXPECT_EQ(FailureLines().size(), 1u);
  EXPECT_EQ(programFolder.Read("Tekmora.exe"), earlier);
  const auto part = std::filesystem::file_size(programFolder.Path() / "Tekmora.exe.part");
  EXPECT_GT(part, 0u);
  // Between nothing and the whole 1048576 bytes: the part is kept, which lets a later click
  // continue from it.
  EXPECT_LT(part, 1u << 20);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(console.completed.empty());

  // The cancel ended that download only: the next click downloads.
  console.onPosition = nullptr;
  // The same object is used again on purpose, to show that the cancel request does not stay set
  // for the next download.
  operations->RunAtualizar();
  EXPECT_EQ(started.size(), 1u);
}

// No new file (no server, or an error status): the earlier copy is started only when it verifies
// against the signature kept beside it, and the log says so.
TEST_F(DownloadOperationsTest, noNewFile_startsOnlyAnEarlierCopyThatVerifiesAgainstItsKeptSignature) {
  const std::string signature = Signature(tekmora, "Tekmora.exe", maker);
  const std::string naoBaixou = "............Não foi possível baixar Tekmora.exe (";
  // Each case fills the program's folder, names the served folder and gives the start of the
  // reason logged; an empty refusal means that the earlier copy has to be started.
  struct Case {
    const char* what;
    std::string folder;
    std::function<void()> prepareFolder;
    std::string reasonStart;  // of the line saying why nothing was downloaded
    std::string refusal;      // empty: the earlier copy is started
  };
  const Case cases[] = {
      {"server unreachable, verified copy", "/fechado",
       [&] {
         programFolder.Write("Tekmora.exe", tekmora);
         programFolder.Write("Tekmora.exe.minisig", signature);
       },
       "não foi possível conectar ao servidor de download", ""},
      {"server unreachable, no copy", "/fechado", [] {}, "não foi possível conectar ao servidor de download",
       "não há cópia anterior conferida com a assinatura guardada (arquivo não encontrado)"},
      {"server unreachable, copy without kept signature", "/fechado",
       [&] { programFolder.Write("Tekmora.exe", tekmora); },
       "não foi possível conectar ao servidor de download",
       "não há cópia anterior conferida com a assinatura guardada (assinatura guardada não encontrada)"},
      {"server unreachable, copy changed since it was verified", "/fechado",
       [&] {
         // The signature kept is good for the original bytes, so the five added ones must be
         // noticed when the copy is verified again, just before it would be started.
         programFolder.Write("Tekmora.exe", tekmora + "virus");
         programFolder.Write("Tekmora.exe.minisig", signature);
       },
       "não foi possível conectar ao servidor de download",
       "não há cópia anterior conferida com a assinatura guardada (assinatura não confere com o arquivo)"},
      {"program not found, verified copy", "/sem-programa",
       [&] {
         programFolder.Write("Tekmora.exe", tekmora);
         programFolder.Write("Tekmora.exe.minisig", signature);
       },
       "o servidor respondeu com o status 404", ""},
      {"signature not found, verified copy", "/sem-assinatura",
       [&] {
         programFolder.Write("Tekmora.exe", tekmora);
         programFolder.Write("Tekmora.exe.minisig", signature);
       },
       "assinatura Tekmora.exe.minisig: o servidor respondeu com o status 404", ""},
  };
  // In this folder the signature is served and the program answers 404; in the next one the
  // program is served and its signature has no route, which gives a 404 as well.
  server.ServeStatus("/sem-programa/Tekmora.exe", 404);
  server.ServeFile("/sem-programa/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
  server.ServeFile("/sem-assinatura/Tekmora.exe", tekmora);
  server.Start();
  int closedPort = 0;
  {
    // Starting a server and closing it at the end of this block yields a port that was free a
    // moment ago and where nobody listens, so connecting fails at once instead of timing out.
    test::LoopbackServer closed;
    closed.Start();
    closedPort = closed.Port();
  }

  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    for (const auto& entry : std::filesystem::directory_iterator(programFolder.Path()))
      std::filesystem::remove(entry);
    console = {};
    started.clear();
    // Runs after the folder is emptied, so each case sees just the files it wrote itself.
    test.prepareFolder();
    auto settings = SettingsFor(test.folder);
    // "/fechado" is not a served folder: it marks the cases whose address is changed to the closed
    // port.
    if (test.folder == "/fechado") settings.downloadUrl = "http://127.0.0.1:" + std::to_string(closedPort);

    if (test.refusal.empty()) {
      EXPECT_NO_THROW(Operations(settings)->RunVerificar());
      EXPECT_EQ(started, std::vector<std::string>{programFolder.WithSeparator() + "Tekmora.exe"});
      EXPECT_EQ(console.lines.back(), kEarlierCopy);
      EXPECT_TRUE(console.completed.count(Operation::Verificar));
    } else {
      EXPECT_EQ(VerificarError(settings), kNotStarted + test.refusal);
      EXPECT_EQ(console.lines.back(), "............" + kNotStarted + test.refusal + "..................");
      EXPECT_TRUE(started.empty());
      EXPECT_TRUE(console.completed.empty());
    }
    ASSERT_GE(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[1].rfind(naoBaixou + test.reasonStart, 0), 0u) << console.lines[1];
    EXPECT_EQ(console.progress.front(), (Change{BarChange::PositionSet, 0}));
  }
  // The folder now holds what the last case left: there the program was served but its signature
  // was not, and no partial download may remain.
  EXPECT_FALSE(std::filesystem::exists(programFolder.Path() / "Tekmora.exe.part"));
}

// The reproduced attacks: each leaves the good copy and its kept signature byte for byte, starts
// nothing, leaves the button as it was, and says why in the log and the error box.
TEST_F(DownloadOperationsTest, hostileServer_neverReplacesTheGoodCopyNorStartsAnything) {
  test::MinisignTool stranger{fabrica.Path() / "estranho"};
  const std::string fresh = Program(70000, 'n');
  const std::string update = Program(50000, 'u');
  const std::string portal = "<html><body>Entre com seu usuario para navegar</body></html>";
  // Signed first: a release signed before the verified copy is refused as older, which would
  // hide each case's own refusal whenever a second of the signatures' clock passed in between.
  const std::string goodSignature = Publish("Tekmora.exe", tekmora, "/bom");
  const std::string freshSignature = Signature(fresh, "Tekmora.exe", maker);
  // A case registers its routes in serve, may tighten the operation through limits and may leave a
  // part from before. The defaults change nothing, so most cases give just the first three
  // members.
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> serve;
    std::string reason;
    std::function<void(DownloadOperations&)> limits = [](DownloadOperations&) {};
    std::string partBefore = "";  // a ".part" left by an earlier click, begun with version "v1"
  };
  // Both the program's route and, with the ending added, its signature's route are built from this
  // path, under a folder of the case's own.
  const auto program = [&](const std::string& folder) { return folder + "/Tekmora.exe"; };
  const Case cases[] = {
      {"captive portal page with 200 for everything",
       [&](const std::string& folder) {
         server.ServeFile(program(folder), portal);
         server.ServeFile(program(folder) + ".minisig", portal);
       },
       "falhou na verificação de autenticidade (assinatura ilegível)"},
      {"captive portal page as the program",
       [&](const std::string& folder) {
         server.ServeFile(program(folder), portal);
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "falhou na verificação de autenticidade (assinatura não confere com o arquivo)"},
      {"tampered file",
       [&](const std::string& folder) {
         // The signature is genuine but belongs to the bytes without the added text, so the check
         // of the contents has to fail.
         server.ServeFile(program(folder), fresh + "virus");
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "falhou na verificação de autenticidade (assinatura não confere com o arquivo)"},
      {"signed by another key",
       [&](const std::string& folder) {
         server.ServeFile(program(folder), fresh);
         // This signature matches the file and names it correctly; what is wrong is the key, which
         // is not the one in the settings.
         server.ServeFile(program(folder) + ".minisig", Signature(fresh, "Tekmora.exe", stranger));
       },
       "falhou na verificação de autenticidade (assinatura feita por outra chave)"},
      {"another program's signed file",
       [&](const std::string& folder) {
         server.ServeFile(program(folder), update);
         // The maker's key and the contents both match here, so it is the file name in the signed
         // comment that gives the swap away.
         server.ServeFile(program(folder) + ".minisig", Signature(update, "Update.exe", maker));
       },
       "falhou na verificação de autenticidade (a assinatura é de outro arquivo)"},
      {"legacy signature",
       [&](const std::string& folder) {
         server.ServeFile(program(folder), fresh);
         server.ServeFile(program(folder) + ".minisig",
                          Signature(fresh, "Tekmora.exe", maker, "file:Tekmora.exe", true));
       },
       "falhou na verificação de autenticidade (assinatura no formato antigo, sem pré-hash, recusada)"},
      {"body cut short",
       [&](const std::string& folder) {
         // 70000 bytes are announced and 30000 sent, so the download fails on its length before
         // the contents are judged.
         server.ServeCutShort(program(folder), fresh, 30000);
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "o download falhou (o arquivo não chegou inteiro (30000 de 70000 bytes))"},
      {"part spliced from another version by a server ignoring If-Range",
       [&](const std::string& folder) {
         // The download continues after 20000 bytes of another program, and the rest of this file
         // brings it to the full 70000. The length is right, so the mixture can be caught by the
         // signature alone.
         server.ServeFile(program(folder), fresh);
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "falhou na verificação de autenticidade (assinatura não confere com o arquivo)",
       [](DownloadOperations&) {}, update.substr(0, 20000)},
      {"206 to a request without a range",
       [&](const std::string& folder) {
         server.Serve(program(folder), [&](const httplib::Request& request, httplib::Response& response) {
           const_cast<httplib::Request&>(request).ranges.clear();
           response.status = 206;
           // The range covers the file from its first to its last byte, yet the status is refused,
           // because nothing had been asked to continue.
           response.set_header("Content-Range", "bytes 0-49999/50000");
           response.set_content(update, "application/octet-stream");
         });
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "o download falhou (resposta parcial (206) que não continua o arquivo)"},
      {"signature sent one byte every 3 s",
       [&](const std::string& folder) {
         server.ServeFile(program(folder), fresh);
         // A byte every 3 seconds keeps the 10-second read timeout from firing, so the time limit
         // of 2 seconds on the whole signature has to end it.
         server.ServeDribbling(program(folder) + ".minisig", freshSignature, std::chrono::seconds(3));
       },
       "o download falhou (assinatura Tekmora.exe.minisig: não chegou em 2 s)"},
      {"program sent one byte every 3 s",
       [&](const std::string& folder) {
         // The same pace for the program is ended by the minimum speed, since a third of a byte
         // per second is far below 1024. There is no limit on the total time of a program.
         server.ServeDribbling(program(folder), fresh, std::chrono::seconds(3));
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "o download falhou (transferência abaixo de 1024 bytes/s por 2 s)"},
      {"body without Content-Length beyond the limit",
       [&](const std::string& folder) {
         // Without an announced size the limit cannot be checked beforehand; it has to stop the
         // transfer once the received bytes pass 50000 of the 70000.
         server.ServeUnsized(program(folder), fresh);
         server.ServeFile(program(folder) + ".minisig", freshSignature);
       },
       "o download falhou (o arquivo passa do limite de 50000 bytes (espaço livre ou tamanho máximo))",
       [](DownloadOperations& operations) { operations.SetMaxFileSize(50000); }},
  };
  std::vector<std::string> folders;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Each case gets its own folder, so one server can hold the routes of all of them, registered
    // before it starts.
    folders.push_back("/caso" + std::to_string(i));
    cases[i].serve(folders.back());
  }
  server.Start();
  // Puts the good copy and its signature in place through a normal run. Without them the checks
  // below would have nothing to protect, so the assertion after it ends the test.
  Operations(SettingsFor("/bom"))->RunVerificar();
  ASSERT_EQ(programFolder.Read("Tekmora.exe"), tekmora);

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    console = {};
    started.clear();
    // The validator written beside the part makes it look like one begun from version "v1", so
    // that the download tries to continue it.
    if (!cases[i].partBefore.empty()) {
      programFolder.Write("Tekmora.exe.part", cases[i].partBefore);
      programFolder.Write("Tekmora.exe.part.validator", "\"v1\"");
    }
    auto operations = Operations(SettingsFor(folders[i]));
    cases[i].limits(*operations);

    EXPECT_EQ(test::RaisedError<std::runtime_error>([&] { operations->RunVerificar(); }),
              kNotStarted + cases[i].reason);
    EXPECT_EQ(FailureLines(), std::vector<std::string>{"............" + kNotStarted + cases[i].reason +
                                                       ".................."});
    // Compared inside EXPECT_TRUE, so that a failure does not print tens of thousands of binary
    // bytes.
    EXPECT_TRUE(programFolder.Read("Tekmora.exe") == tekmora);
    EXPECT_EQ(programFolder.Read("Tekmora.exe.minisig"), goodSignature);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(console.completed.empty());
  }
}

TEST_F(DownloadOperationsTest, releaseSignedBeforeTheVerifiedCopy_isRefusedWithALine) {
  const std::string older = Program(30000, 'o');
  // The age comes from the signed comment, in seconds since 1970: 2000000000 is 18/05/2033 03:33
  // UTC and 1000000000 is 09/09/2001 01:46 UTC, the two dates in the expected reason.
  const std::string newerSignature =
      Signature(tekmora, "Tekmora.exe", maker, "timestamp:2000000000\tfile:Tekmora.exe");
  server.ServeFile("/novo/Tekmora.exe", tekmora);
  server.ServeFile("/novo/Tekmora.exe.minisig", newerSignature);
  server.ServeFile("/antigo/Tekmora.exe", older);
  // This signature is valid for its file and made with the right key, so its age is the sole
  // ground for the refusal.
  server.ServeFile("/antigo/Tekmora.exe.minisig",
                   Signature(older, "Tekmora.exe", maker, "timestamp:1000000000\tfile:Tekmora.exe"));
  server.Start();
  Operations(SettingsFor("/novo"))->RunVerificar();
  started.clear();

  const std::string reason =
      "falhou na verificação de autenticidade (versão assinada em 09/09/2001 01:46 UTC, mais antiga que a "
      "cópia já verificada, assinada em 18/05/2033 03:33 UTC)";
  EXPECT_EQ(VerificarError(SettingsFor("/antigo")), kNotStarted + reason);
  EXPECT_EQ(FailureLines(),
            std::vector<std::string>{"............" + kNotStarted + reason + ".................."});
  // The signature alone tells the age, so the older program is not to be asked for at all.
  EXPECT_TRUE(server.RangesAsked("/antigo/Tekmora.exe").empty());
  EXPECT_TRUE(programFolder.Read("Tekmora.exe") == tekmora);
  EXPECT_EQ(programFolder.Read("Tekmora.exe.minisig"), newerSignature);
  EXPECT_TRUE(started.empty());

  // The same release again is no downgrade.
  Operations(SettingsFor("/novo"))->RunVerificar();
  // The times are equal this time, and the refusal is for a strictly older one, so repeating a
  // download still works.
  EXPECT_EQ(started, std::vector<std::string>{programFolder.WithSeparator() + "Tekmora.exe"});
}

TEST_F(DownloadOperationsTest, noKeySet_downloadsNothingAndSaysWhy) {
  Publish("Tekmora.exe", tekmora);
  server.Start();
  auto settings = SettingsFor();
  // Without a key no signature can be verified, so the operation has to stop before its first
  // request; the empty lists below check this for the signature and the program.
  settings.publicKey.clear();

  const std::string reason = "chave pública do fabricante não configurada";
  EXPECT_EQ(VerificarError(settings), kNotStarted + reason);
  EXPECT_EQ(FailureLines(),
            std::vector<std::string>{"............" + kNotStarted + reason + ".................."});
  EXPECT_TRUE(server.RangesAsked("/programas/Tekmora.exe.minisig").empty());
  EXPECT_TRUE(server.RangesAsked("/programas/Tekmora.exe").empty());
  EXPECT_TRUE(console.completed.empty());
}

TEST_F(DownloadOperationsTest, finalFileThatCannotBeDeleted_raisesAndLeavesTheButtonAsItWas) {
  // A directory with a file inside, under the program's name, cannot be deleted as a file. It
  // stands for a program that the system holds in use.
  std::filesystem::create_directory(programFolder.Path() / "Tekmora.exe");
  programFolder.Write("Tekmora.exe/em-uso.txt", "x");
  Publish("Tekmora.exe", tekmora);
  server.Start();

  // This error comes without the usual "não foi executado" opening, and the log keeps just the
  // waiting line: a failure on disk is raised as it is.
  EXPECT_EQ(VerificarError(SettingsFor()),
            "Não foi possível excluir o arquivo: " + programFolder.WithSeparator() + "Tekmora.exe");
  EXPECT_EQ(console.lines, std::vector<std::string>{kAguardeBd});
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(console.completed.empty());
}

TEST_F(DownloadOperationsTest, serverThatStalls_endsAfterTheReadTimeoutKeepingThePart) {
  // Set before the operations are built. One second is shorter than the 2 seconds of the minimum
  // speed, so the silence is reported by the read timeout and not as a slow transfer.
  readTimeout = std::chrono::seconds(1);
  server.ServeStalling("/programas/Tekmora.exe", tekmora, 20000);
  server.ServeFile("/programas/Tekmora.exe.minisig", Signature(tekmora, "Tekmora.exe", maker));
  server.Start();

  const std::string reason = "o download falhou (o servidor ficou 1 s sem enviar dados)";
  EXPECT_EQ(VerificarError(SettingsFor()), kNotStarted + reason);
  // The 20000 bytes sent before the silence stay on disk in full, ready for the next click to
  // continue from there.
  EXPECT_EQ(programFolder.Read("Tekmora.exe.part"), tekmora.substr(0, 20000));
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(console.completed.empty());
}

}  // namespace
}  // namespace zelvano::operations
