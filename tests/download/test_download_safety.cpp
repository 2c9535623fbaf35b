// The download component against hostile responses and a hostile folder: a file that is not the
// one expected never takes the final name, every wait ends, and a planted link never redirects
// a write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Files.h"
#include "support/DownloadFixture.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace zelvano::download {
namespace {

using test::Content;
using test::DownloadTest;
using test::LoopbackServer;
using test::ReportKind;

// Runs downloads from a loopback server that answers wrongly, slowly or with too much, or into a
// folder where links and a FIFO have been planted. SetUp installs a verifier that accepts only
// content_ and puts an earlier copy under the final name, so Final() shows whether that copy was
// kept or replaced. The tests register routes, start the server, fetch, and then compare the
// result, the verifier's record, the progress reports and the files left behind.
const std::string kEarlier = "copia anterior verificada";

// Binary mode keeps line ends untouched on Windows, so contents compare byte for byte. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stands where the operations put the signature check: only the expected bytes pass.
class VerifiedDownloadTest : public DownloadTest {
 protected:
  std::vector<std::string> verified;  // what the verifier saw under the path it was given

  void SetUp() override {
    DownloadTest::SetUp();
    // The bytes are recorded before they are judged, so refused files show up too. An empty
    // Refusal lets the file through; the other one's text ends up in result_.reason.
    download_.OnVerify = [this](const std::string& path) {
      verified.push_back(ReadAll(path));
      return verified.back() == content_ ? text::Refusal()
                                         : text::Refusal("assinatura não confere com o arquivo");
    };
    folder_.Write("Programa.exe", kEarlier);
  }
};

TEST_F(VerifiedDownloadTest, wholeFile_isVerifiedUnderItsPartNameBeforeItTakesTheFinalOne) {
  server_.ServeFile("/a", content_);
  server_.Start();
  Fetch("/a");

  EXPECT_EQ(result_.end, TransferEnd::Complete);
  // Equality with a one-entry list shows both that the verifier ran exactly once and that the file
  // was already whole by then.
  EXPECT_EQ(verified, std::vector<std::string>{content_});
  EXPECT_EQ(Final(), content_);
  EXPECT_FALSE(Has("Programa.exe.part"));
}

TEST_F(VerifiedDownloadTest, hostileResponse_neverReplacesTheEarlierCopy) {
  const std::string size = std::to_string(content_.size());
  std::string tampered = content_;
  // One flipped bit leaves the length unchanged, so only the verifier can notice it.
  tampered[70000] ^= 1;
  const std::string other = Content(90000).substr(1000);
  struct Case {
    const char* what;
    std::string path;
    TransferEnd end;
    std::string reason;
    bool verifierCalled;
  };
  // Refused cases get as far as the verifier; Failed ones are stopped by checks on the response
  // itself, before it is called.
  const Case cases[] = {
      {"captive portal page with 200", "/portal", TransferEnd::Refused,
       "assinatura não confere com o arquivo", true},
      {"tampered file", "/adulterado", TransferEnd::Refused, "assinatura não confere com o arquivo", true},
      {"part of another version continued by a server ignoring If-Range", "/emendado", TransferEnd::Refused,
       "assinatura não confere com o arquivo", true},
      {"206 to a request without a range", "/parcial", TransferEnd::Failed,
       "resposta parcial (206) que não continua o arquivo", false},
      {"body cut short", "/cortado", TransferEnd::Failed,
       "o arquivo não chegou inteiro (60000 de " + size + " bytes)", false},
  };
  server_.Serve("/portal", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("<html><body>Entre com seu usuario para navegar</body></html>", "text/html");
  });
  server_.ServeFile("/adulterado", tampered);
  server_.ServeFile("/emendado", content_);
  server_.Serve("/parcial", [other](const httplib::Request& request, httplib::Response& response) {
    // httplib cuts the body to the request's parsed ranges after the handler returns. Emptying the
    // list lets the status, header and whole body go out as set here.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = 206;
    response.set_header("Content-Range",
                        "bytes 0-" + std::to_string(other.size() - 1) + "/" + std::to_string(other.size()));
    response.set_content(other, "application/octet-stream");
  });
  server_.ServeCutShort("/cortado", content_, 60000);
  server_.Start();

  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // A part left by the previous case would turn this fetch into a resumed one. Removing a
    // missing file is not an error.
    std::filesystem::remove(folder_.Path() / "Programa.exe.part");
    verified.clear();
    // The part supplies bytes 0 to 39999 of the other version and the server adds content_ from
    // byte 40000 on, so the length comes out right and only the contents are wrong.
    if (test.path == "/emendado") {
      // Begun with another version; the server sends the range all the same.
      folder_.Write("Programa.exe.part", other.substr(0, 40000));
      folder_.Write("Programa.exe.part.validator", "\"v1\"");
    }
    EXPECT_NO_THROW(Fetch(test.path));

    EXPECT_EQ(result_.end, test.end);
    EXPECT_EQ(result_.reason, test.reason);
    EXPECT_EQ(verified.empty(), !test.verifierCalled);
    EXPECT_TRUE(Final() == kEarlier);
    // Refused bytes must not stay behind, or the next attempt would continue from them. What
    // remains after Failed is not checked here.
    if (test.end == TransferEnd::Refused) {
      EXPECT_FALSE(Has("Programa.exe.part"));
      EXPECT_FALSE(Has("Programa.exe.part.validator"));
    }
  }
}

TEST_F(VerifiedDownloadTest, bodyOneByteEveryThreeSeconds_endsAfterTheSlowWindowKeepingThePart) {
  // Longer than the 3 s between bytes, so no single read times out and only the 2 s slow window
  // can end the transfer. All 30 bytes would take well over a minute.
  download_.ReadTimeout = std::chrono::seconds(10);
  download_.SlowWindow = std::chrono::seconds(2);
  server_.ServeDribbling("/gotas", content_.substr(0, 30), std::chrono::seconds(3));
  server_.Start();
  Fetch("/gotas");

  EXPECT_EQ(result_.end, TransferEnd::Failed);
  EXPECT_EQ(result_.reason, "transferência abaixo de 1024 bytes/s por 2 s");
  // How many bytes arrive depends on timing, so the part is compared with a prefix of its own
  // length.
  EXPECT_EQ(Part(), content_.substr(0, Part().size()));
  EXPECT_LT(Part().size(), 30u);
  EXPECT_EQ(Final(), kEarlier);
}

TEST_F(VerifiedDownloadTest, fileBeyondTheSizeLimit_isCutOffAndNothingOfItKept) {
  download_.MaxFileSize = 100000;
  const std::string tooLarge = "o arquivo passa do limite de 100000 bytes (espaço livre ou tamanho máximo)";
  server_.ServeUnsized("/sem-tamanho", content_);
  server_.ServeFile("/anunciado", content_);
  server_.Start();

  // "/anunciado" has to come last: reports_ is cleared on each pass, and the check after the loop
  // reads what the final pass left.
  for (const std::string path : {"/sem-tamanho", "/anunciado"}) {
    SCOPED_TRACE(path);
    reports_.clear();
    Fetch(path);
    EXPECT_EQ(result_.end, TransferEnd::Failed);
    EXPECT_EQ(result_.reason, tooLarge);
    EXPECT_EQ(Part(), "");
    EXPECT_EQ(Final(), kEarlier);
    for (const auto& report : reports_) EXPECT_LE(report.done, 100000);
  }
  // Announced beyond the limit: refused before a byte is written.
  EXPECT_EQ(First(ReportKind::Monitor), nullptr);
}

TEST_F(VerifiedDownloadTest, sizeNotAnnounced_isReportedAsUnknownAndTheFileStillArrives) {
  server_.ServeUnsized("/sem-tamanho", content_);
  server_.Start();
  Fetch("/sem-tamanho");

  EXPECT_EQ(result_.end, TransferEnd::Complete);
  EXPECT_EQ(Final(), content_);
  const test::Report* readCount = First(ReportKind::ReadCount);
  // Stops the test on null, because the next line dereferences the pointer.
  ASSERT_NE(readCount, nullptr);
  EXPECT_EQ(readCount->total, -1);
  for (const auto& report : reports_) {
    if (report.kind == ReportKind::Monitor) {
      EXPECT_EQ(report.total, -1);
    }
  }
}

#ifndef _WIN32
TEST_F(VerifiedDownloadTest, plantedLinkOrFifo_neverRedirectsTheWriteNorHangs) {
  test::TempFolder elsewhere;
  const std::string victim = "arquivo de outro programa";
  struct Case {
    const char* what;
    const char* name;  // what is planted in the program's folder
    std::function<void(const std::filesystem::path&)> plant;
    std::string reason;  // why the write is refused
  };
  // Each obstacle needs its own check: a symbolic link leads the write elsewhere, a hard link
  // looks like a regular file and shows only in its link count, and opening a FIFO for writing can
  // block until a reader appears.
  const Case cases[] = {
      {"symbolic link as the part", "Programa.exe.part",
       [&](const auto& at) { std::filesystem::create_symlink(elsewhere.Path() / "alvo", at); },
       "é um link simbólico"},
      {"hard link as the part", "Programa.exe.part",
       [&](const auto& at) { std::filesystem::create_hard_link(elsewhere.Path() / "alvo", at); },
       "o arquivo tem outros nomes (links)"},
      {"symbolic link as the version record", "Programa.exe.part.validator",
       [&](const auto& at) { std::filesystem::create_symlink(elsewhere.Path() / "alvo", at); },
       "é um link simbólico"},
      {"FIFO as the part", "Programa.exe.part",
       [&](const auto& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "não é um arquivo comum"},
  };
  // The response starts the part and records its version.
  server_.ServeVersion("/a", content_, {{"ETag", "\"novo\""}});
  server_.Start();

  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    for (const char* name : {"Programa.exe.part", "Programa.exe.part.validator"})
      std::filesystem::remove(folder_.Path() / name);
    // Must precede plant, since a hard link can only be made to an existing file. Rewriting it
    // also gives each case an intact victim.
    elsewhere.Write("alvo", victim);
    test.plant(folder_.Path() / test.name);

    const std::string error = FetchError("/a");
    EXPECT_EQ(error, "Não foi possível criar o arquivo: " + folder_.WithSeparator() + test.name + " (" +
                         test.reason + ")");
    EXPECT_EQ(elsewhere.Read("alvo"), victim);
    EXPECT_TRUE(Final() == kEarlier);
  }
}

TEST_F(VerifiedDownloadTest, linkPlantedUnderTheFinalName_isReplacedNotWrittenThrough) {
  test::TempFolder elsewhere;
  elsewhere.Write("alvo", "arquivo de outro programa");
  std::filesystem::remove(folder_.Path() / "Programa.exe");
  std::filesystem::create_symlink(elsewhere.Path() / "alvo", folder_.Path() / "Programa.exe");
  server_.ServeFile("/a", content_);
  server_.Start();
  Fetch("/a");

  EXPECT_EQ(result_.end, TransferEnd::Complete);
  // Opening a path follows links, so finding content_ under the final name would not by itself
  // prove that the link was replaced.
  EXPECT_FALSE(std::filesystem::is_symlink(folder_.Path() / "Programa.exe"));
  EXPECT_EQ(Final(), content_);
  EXPECT_EQ(elsewhere.Read("alvo"), "arquivo de outro programa");
}
#endif

}  // namespace
}  // namespace zelvano::download
