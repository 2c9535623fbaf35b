// The download component against a real HTTP server on loopback.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "download/CurlEasy.h"
#include "platform/Files.h"
#include "support/DownloadFixture.h"
#include "support/RaisedError.h"
#include "support/ScopedImmutable.h"
#include "support/TempFolder.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace zelvano::download {
namespace {

using test::ClosedPort;
using test::DownloadTest;
using test::LoopbackServer;
using test::Report;
using test::ReportKind;
using test::ScopedImmutable;

// Sets environment variables for one test and removes them after it.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::vector<std::string> names, const std::string& value) : names_(std::move(names)) {
    for (const auto& name : names_) Set(name, value.c_str());
  }
  ~ScopedEnvironment() {
    for (const auto& name : names_) Set(name, nullptr);
  }

 private:
  static void Set(const std::string& name, const char* value) {
#ifdef _WIN32
    // On Windows an empty value removes the variable, so null from the destructor unsets it there
    // just as unsetenv does elsewhere.
    _putenv_s(name.c_str(), value ? value : "");
#else
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
#endif
  }
  std::vector<std::string> names_;
};

TEST_F(DownloadTest, fullDownload_savesUnderGivenNameAndReportsEveryReadInOrder) {
  // Three names compete here: the URL's, the header's and the one the download was given. The
  // checks below accept only the last, so neither "outro.bin" nor "proposto.exe" may appear in the
  // folder.
  server_.Serve("/programas/outro.bin", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Content-Disposition", "attachment; filename=\"proposto.exe\"");
    response.set_content(content_, "application/octet-stream");
  });
  server_.Start();
  Fetch("/programas/outro.bin");

  EXPECT_EQ(result_.end, TransferEnd::Complete);
  EXPECT_EQ(Final(), content_);
  EXPECT_FALSE(Has("Programa.exe.part"));
  EXPECT_FALSE(Has("proposto.exe"));
  EXPECT_FALSE(Has("outro.bin"));
  EXPECT_EQ(server_.RangesAsked("/programas/outro.bin"), std::vector<std::string>{""});

  // Four reports are the least that make sense: connect, size, one read, close. The assertion also
  // guards the indexing below.
  ASSERT_GE(reports_.size(), 4u);
  EXPECT_EQ(reports_.front().kind, ReportKind::Connect);
  EXPECT_EQ(reports_[1].kind, ReportKind::ReadCount);
  EXPECT_EQ(reports_[1].total, static_cast<std::int64_t>(content_.size()));
  EXPECT_EQ(reports_[1].done, 0);
  EXPECT_EQ(reports_.back().kind, ReportKind::SocketClose);
  std::int64_t previous = 0;
  // Everything between the size and the close must be a read. Progress has to grow each time and
  // by at most 10000 bytes, so 123457 bytes take at least 13 reports.
  for (std::size_t i = 2; i + 1 < reports_.size(); ++i) {
    ASSERT_EQ(reports_[i].kind, ReportKind::Monitor);
    EXPECT_GT(reports_[i].done, previous);
    EXPECT_LE(reports_[i].done - previous, 10000);
    previous = reports_[i].done;
  }
  EXPECT_EQ(previous, static_cast<std::int64_t>(content_.size()));
}

TEST_F(DownloadTest, folderWithoutSeparator_getsOneBeforeTheName) {
  // The path is set without its trailing separator. Simply joined to the file name, it would put
  // the file beside the folder instead of in it, and Final() would not find the content.
  download_.DownloadDest = platform::FromPath(folder_.Path());
  server_.ServeFile("/a", content_);
  server_.Start();
  Fetch("/a");
  EXPECT_EQ(Final(), content_);
}

TEST_F(DownloadTest, partFromEarlierAttempt_isContinuedWithRangeAndAppended) {
  // The part is a true prefix of the content, so the continued file matches only if the remaining
  // 83457 bytes are appended at offset 40000.
  folder_.Write("Programa.exe.part", content_.substr(0, 40000));
  server_.ServeFile("/a", content_);
  server_.Start();
  Fetch("/a");

  EXPECT_EQ(server_.RangesAsked("/a"), std::vector<std::string>{"bytes=40000-"});
  EXPECT_EQ(Final(), content_);
  const Report* readCount = First(ReportKind::ReadCount);
  ASSERT_NE(readCount, nullptr);
  // The total is the size of the whole file, not of the 83457 bytes still to come, and the count
  // starts from what is already on disk. The bar therefore resumes where the earlier attempt
  // stopped.
  EXPECT_EQ(readCount->total, static_cast<std::int64_t>(content_.size()));
  EXPECT_EQ(readCount->done, 40000);
  const Report* firstRead = First(ReportKind::Monitor);
  ASSERT_NE(firstRead, nullptr);
  EXPECT_GT(firstRead->done, 40000);
  // One read brings at most 10000 bytes, hence 40000 + 10000.
  EXPECT_LE(firstRead->done, 50000);
}

TEST_F(DownloadTest, rangeAnsweredWithWholeFile_rewritesPartFromItsStart) {
  // The filler differs from the content, so any old byte that survived the rewrite would show in
  // the comparison with the final file.
  folder_.Write("Programa.exe.part", std::string(30000, 'x'));
  server_.ServeIgnoringRange("/a", content_);
  server_.Start();
  Fetch("/a");

  EXPECT_EQ(server_.RangesAsked("/a"), std::vector<std::string>{"bytes=30000-"});
  EXPECT_EQ(Final(), content_);
  const Report* readCount = First(ReportKind::ReadCount);
  ASSERT_NE(readCount, nullptr);
  EXPECT_EQ(readCount->total, static_cast<std::int64_t>(content_.size()));
  // The range was asked from 30000, but the whole file came back, so counting restarts at 0
  // instead of adding 30000 to the total.
  EXPECT_EQ(readCount->done, 0);
}

TEST_F(DownloadTest, partialResponseFromAnotherOffset_isNotAppended) {
  folder_.Write("Programa.exe.part", content_.substr(0, 40000));
  server_.Serve("/a", [this](const httplib::Request& request, httplib::Response& response) {
    // httplib cuts a 206 body to the ranges of the request by itself. With them cleared, the body
    // and the Content-Range go out exactly as set here.
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = 206;
    response.set_header("Content-Range", "bytes 0-" + std::to_string(content_.size() - 1) + "/" +
                                             std::to_string(content_.size()));
    response.set_content(content_, "application/octet-stream");
  });
  server_.Start();
  Fetch("/a");

  EXPECT_FALSE(Has("Programa.exe"));
  // The response starts at 0 while 40000 was asked. Appending it would give a file of 163457 bytes
  // with its beginning repeated, so the part ends up empty instead.
  EXPECT_EQ(Part(), "");
}

// Answers 206 with the given Content-Range and body, whatever was asked.
void ServePartial(LoopbackServer& server, const std::string& path, const std::string& contentRange,
                  std::string body) {
  // The range and body are captured by value because the handler runs after this function has
  // returned and its arguments are gone.
  server.Serve(path, [contentRange, body](const httplib::Request& request, httplib::Response& response) {
    const_cast<httplib::Request&>(request).ranges.clear();
    response.status = 206;
    response.set_header("Content-Range", contentRange);
    response.set_content(body, "application/octet-stream");
  });
}

TEST_F(DownloadTest, partialResponseShortOfTheEnd_keepsEarlierCopyAndTheNextAttemptContinues) {
  folder_.Write("Programa.exe", "copia anterior");
  folder_.Write("Programa.exe.part", content_.substr(0, 40000));
  // Header and body agree with each other and with the offset asked, so the 10000 bytes are worth
  // keeping. The range stops at 49999 of a file ending at 123456, however, so the file is not
  // finished.
  ServePartial(server_, "/curto", "bytes 40000-49999/" + std::to_string(content_.size()),
               content_.substr(40000, 10000));
  server_.ServeFile("/a", content_);
  server_.Start();

  Fetch("/curto");
  EXPECT_EQ(Final(), "copia anterior");
  // The part grew from 40000 to 50000 bytes, and the next request continues from there.
  EXPECT_EQ(Part(), content_.substr(0, 50000));
  const Report* readCount = First(ReportKind::ReadCount);
  ASSERT_NE(readCount, nullptr);
  EXPECT_EQ(readCount->total, static_cast<std::int64_t>(content_.size()));
  EXPECT_EQ(readCount->done, 40000);

  Fetch("/a");
  EXPECT_EQ(server_.RangesAsked("/a"), std::vector<std::string>{"bytes=50000-"});
  EXPECT_EQ(Final(), content_);
}

TEST_F(DownloadTest, partialResponseNotProvenToEndTheFile_neverReplacesTheFinalFile) {
  const std::string size = std::to_string(content_.size());
  // Each case sends the same 83457 bytes that are really missing, so only the Content-Range
  // decides the outcome. An unknown total ("*") lets them be appended, giving a part of 123457
  // bytes that still does not become the final file. The other ranges contradict themselves or
  // lack a bound: an end of 123456 in a file of 100000, no end, an end before the start, no range
  // at all.
  struct Case {
    std::string contentRange;
    std::size_t sent;
    std::size_t partAfter;  // 0: the response was refused and the ".part" emptied
  } const cases[] = {
      {"bytes 40000-" + std::to_string(content_.size() - 1) + "/*", content_.size() - 40000, content_.size()},
      {"bytes 40000-" + std::to_string(content_.size() - 1) + "/100000", content_.size() - 40000, 0},
      {"bytes 40000-/" + size, content_.size() - 40000, 0},
      {"bytes 40000-39999/" + size, content_.size() - 40000, 0},
      {"bytes */" + size, content_.size() - 40000, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    ServePartial(server_, "/p" + std::to_string(i), cases[i].contentRange,
                 content_.substr(40000, cases[i].sent));
  server_.Start();

  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].contentRange);
    folder_.Write("Programa.exe", "copia anterior");
    // Both files are written afresh in each round, since the case before has emptied or lengthened
    // the part.
    folder_.Write("Programa.exe.part", content_.substr(0, 40000));
    EXPECT_NO_THROW(Fetch("/p" + std::to_string(i)));
    EXPECT_EQ(Final(), "copia anterior");
    EXPECT_EQ(Part(), content_.substr(0, cases[i].partAfter));
  }
}

TEST_F(DownloadTest, versionRecordThatIsNoHeaderValue_isNotSent) {
  folder_.Write("Programa.exe.part", content_.substr(0, 40000));
  // Sent as it stands, the line break in this record would close the If-Range header and begin a
  // second one. The server must see neither header, and the download must still finish with the
  // right content.
  folder_.Write("Programa.exe.part.validator", "\"v1\"\r\nX-Injetado: 1");
  server_.ServeFile("/a", content_);
  server_.Start();

  Fetch("/a");
  EXPECT_EQ(server_.HeadersAsked("/a", "If-Range"), std::vector<std::string>{""});
  EXPECT_EQ(server_.HeadersAsked("/a", "X-Injetado"), std::vector<std::string>{""});
  EXPECT_EQ(Final(), content_);
}

TEST_F(DownloadTest, partOfAFileChangedOnTheServer_isReplacedByTheNewFileWhole) {
  // Reversed, the content keeps its length but not its bytes. A comparison of sizes could not tell
  // the two versions apart; only the ETag can.
  const std::string changed(content_.rbegin(), content_.rend());
  server_.ServeCutShort("/v1", content_, 50000, {{"ETag", "\"v1\""}});
  server_.ServeVersion("/v2", changed, {{"ETag", "\"v2\""}});
  server_.Start();

  Fetch("/v1");
  EXPECT_EQ(Part(), content_.substr(0, 50000));
  // The validator is kept beside the part, so a later attempt can name the version those 50000
  // bytes came from.
  EXPECT_EQ(folder_.Read("Programa.exe.part.validator"), "\"v1\"");

  Fetch("/v2");
  EXPECT_EQ(server_.RangesAsked("/v2"), std::vector<std::string>{"bytes=50000-"});
  // If-Range makes the range conditional: since "v1" is no longer current, the server answers with
  // the whole file. Without it, the tail of the new version would be joined to the head of the old
  // one.
  EXPECT_EQ(server_.HeadersAsked("/v2", "If-Range"), std::vector<std::string>{"\"v1\""});
  EXPECT_EQ(Final(), changed);
  EXPECT_FALSE(Has("Programa.exe.part"));
  EXPECT_FALSE(Has("Programa.exe.part.validator"));
}

struct VersionCase {
  const char* name;
  httplib::Headers validators;  // sent with both responses
  std::string ifRange;          // expected on the continuation ("" none)
};

// GoogleTest finds this overload by name and prints the case's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const VersionCase& versionCase, std::ostream* out) { *out << versionCase.name; }

class ResumeVersionTest : public DownloadTest, public ::testing::WithParamInterface<VersionCase> {};

// The first request is cut at 50000 bytes and leaves a part with its validator; the second
// continues it. The parameter supplies the headers of both responses and the If-Range value
// expected on the second.
TEST_P(ResumeVersionTest, sameFileOnTheServer_isContinuedOnConditionOfItsVersion) {
  server_.ServeCutShort("/cortado", content_, 50000, GetParam().validators);
  server_.ServeVersion("/a", content_, GetParam().validators);
  server_.Start();

  Fetch("/cortado");
  Fetch("/a");
  EXPECT_EQ(server_.RangesAsked("/a"), std::vector<std::string>{"bytes=50000-"});
  EXPECT_EQ(server_.HeadersAsked("/a", "If-Range"), std::vector<std::string>{GetParam().ifRange});
  EXPECT_EQ(Final(), content_);
  EXPECT_FALSE(Has("Programa.exe.part.validator"));
}

const char* const kLastModified = "Tue, 01 Jul 2025 10:00:00 GMT";

// HTTP allows only a strong ETag in If-Range. A weak one (W/ prefix) therefore gives way to the
// Last-Modified date, and with neither header the range is asked without a condition.
INSTANTIATE_TEST_SUITE_P(
    Validators, ResumeVersionTest,
    ::testing::Values(
        VersionCase{"strongETag", {{"ETag", "\"v1\""}, {"Last-Modified", kLastModified}}, "\"v1\""},
        VersionCase{"weakETag", {{"ETag", "W/\"v1\""}, {"Last-Modified", kLastModified}}, kLastModified},
        VersionCase{"lastModifiedOnly", {{"Last-Modified", kLastModified}}, kLastModified},
        VersionCase{"none", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class RedirectTest : public DownloadTest, public ::testing::WithParamInterface<int> {};

TEST_P(RedirectTest, redirect_isFollowedAndSavedUnderTheGivenName) {
  // The target differs from the first URL in folder and in file name, so a name taken from the
  // final address would show up as "arquivo.bin".
  server_.ServeRedirect("/programas/Programa.exe", GetParam(), "/espelho/v2/arquivo.bin");
  server_.ServeFile("/espelho/v2/arquivo.bin", content_);
  server_.Start();
  Fetch("/programas/Programa.exe");

  EXPECT_EQ(Final(), content_);
  EXPECT_FALSE(Has("arquivo.bin"));
}

INSTANTIATE_TEST_SUITE_P(EveryRedirectStatus, RedirectTest, ::testing::Values(301, 302, 303, 307, 308));

TEST_F(DownloadTest, redirectChain_isFollowedUpToTenTimesOnly) {
  // The chain runs /r0 to /r10, each pointing to the next, with the file at /r11. Starting at /r1
  // takes ten redirects and starting at /r0 takes eleven, one on each side of the limit.
  for (int hop = 0; hop < 11; ++hop)
    server_.ServeRedirect("/r" + std::to_string(hop), 302, "/r" + std::to_string(hop + 1));
  server_.ServeFile("/r11", content_);
  server_.Start();

  Fetch("/r1");  // ten redirects
  EXPECT_EQ(Final(), content_);

  // The copy from the successful fetch has to go first, or the check after the second one would
  // find it.
  std::filesystem::remove(folder_.Path() / "Programa.exe");
  Fetch("/r0");  // eleven
  EXPECT_FALSE(Has("Programa.exe"));
}

TEST_F(DownloadTest, redirectToAnotherScheme_isRefusedWithoutError) {
  // The file target really exists, so following that redirect would succeed and leave a copy that
  // the checks below would notice.
  folder_.Write("segredo.txt", "nao deve ser copiado");
  const std::string targets[] = {"file://" + platform::FromPath(folder_.Path() / "segredo.txt"),
                                 "ftp://127.0.0.1:" + std::to_string(ClosedPort()) + "/Programa.exe"};
  for (std::size_t i = 0; i < std::size(targets); ++i)
    server_.ServeRedirect("/r" + std::to_string(i), 302, targets[i]);
  server_.Start();

  for (std::size_t i = 0; i < std::size(targets); ++i) {
    SCOPED_TRACE(targets[i]);
    EXPECT_NO_THROW(Fetch("/r" + std::to_string(i)));
    EXPECT_FALSE(Has("Programa.exe"));
    EXPECT_EQ(Part(), "");
  }
}

TEST_F(DownloadTest, errorStatus_leavesFinalFileAsItWasAndNoErrorPageInPart) {
  server_.ServeStatus("/nao-existe", 404);
  server_.ServeStatus("/falhou", 500);
  server_.Start();

  for (const std::string path : {"/nao-existe", "/falhou"}) {
    SCOPED_TRACE(path);
    // The round before left an earlier copy behind. Each status is tried first without a final
    // file, which must not appear, and then with one, which must stay unchanged.
    std::filesystem::remove(folder_.Path() / "Programa.exe");
    EXPECT_NO_THROW(Fetch(path));
    EXPECT_EQ(result_.end, TransferEnd::ErrorStatus);
    EXPECT_FALSE(Has("Programa.exe"));
    EXPECT_EQ(Part(), "");

    folder_.Write("Programa.exe", "copia anterior");
    EXPECT_NO_THROW(Fetch(path));
    EXPECT_EQ(Final(), "copia anterior");
    EXPECT_EQ(Part(), "");
  }
}

TEST_F(DownloadTest, partAnsweredWithError_isDiscardedSoTheNextAttemptStartsOver) {
  folder_.Write("Programa.exe.part", content_.substr(0, 1000));
  folder_.Write("Programa.exe.part.validator", "\"v0\"");
  // A part kept after this answer would make every later attempt ask for the same range and meet
  // the same refusal. Part and validator are dropped together, so the next request carries neither
  // Range nor If-Range.
  server_.ServeStatus("/fora", 416, "");
  server_.ServeFile("/a", content_);
  server_.Start();

  Fetch("/fora");
  EXPECT_EQ(server_.HeadersAsked("/fora", "If-Range"), std::vector<std::string>{"\"v0\""});
  EXPECT_EQ(Part(), "");
  EXPECT_FALSE(Has("Programa.exe.part.validator"));

  Fetch("/a");
  EXPECT_EQ(server_.RangesAsked("/a"), std::vector<std::string>{""});
  EXPECT_EQ(server_.HeadersAsked("/a", "If-Range"), std::vector<std::string>{""});
  EXPECT_EQ(Final(), content_);
}

TEST_F(DownloadTest, closedPort_reportsConnectLeavesEmptyPartAndRaisesNothing) {
  download_.DownloadUrl = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/Programa.exe";
  const auto result = download_.StartDownload();

  EXPECT_EQ(result.end, TransferEnd::Unreachable);
  // The connect report comes before the outcome is known, so it is the only one: no size, no reads
  // and no close follow a connection that was never made.
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].kind, ReportKind::Connect);
  EXPECT_FALSE(Has("Programa.exe"));
  EXPECT_EQ(Part(), "");
}

TEST_F(DownloadTest, bodyCutShort_keepsPartForTheNextAttemptAndNeverMovesIt) {
  server_.ServeCutShort("/cortado", content_, 50000);
  server_.ServeFile("/a", content_);
  server_.Start();

  EXPECT_NO_THROW(Fetch("/cortado"));
  EXPECT_EQ(result_.end, TransferEnd::Failed);
  // The text holds the exact size of the fixture's content; changing that size means changing this
  // message too.
  EXPECT_EQ(result_.reason, "o arquivo não chegou inteiro (50000 de 123457 bytes)");
  EXPECT_FALSE(Has("Programa.exe"));
  // The bytes that arrived stay in the part, and the next request starts at 50000 instead of
  // fetching them again.
  EXPECT_EQ(Part(), content_.substr(0, 50000));

  Fetch("/a");
  EXPECT_EQ(server_.RangesAsked("/a"), std::vector<std::string>{"bytes=50000-"});
  EXPECT_EQ(Final(), content_);
}

TEST_F(DownloadTest, silentServer_endsTheTransferAfterTheReadTimeout) {
  // One second keeps the test short, and the same number appears in the expected reason. The
  // server goes silent after 20000 bytes, which remain in the part.
  download_.ReadTimeout = std::chrono::seconds(1);
  server_.ServeStalling("/parado", content_, 20000);
  server_.Start();

  EXPECT_NO_THROW(Fetch("/parado"));
  EXPECT_EQ(result_.end, TransferEnd::Failed);
  EXPECT_EQ(result_.reason, "o servidor ficou 1 s sem enviar dados");
  EXPECT_FALSE(Has("Programa.exe"));
  EXPECT_EQ(Part(), content_.substr(0, 20000));
}

TEST_F(DownloadTest, finalPathThatCannotBeDeleted_raisesWithThePath) {
  // A folder with something in it occupies the final path, and deleting a path does not remove a
  // folder that is not empty. The download itself is complete by then, so the part must still hold
  // all of it.
  std::filesystem::create_directory(folder_.Path() / "Programa.exe");
  folder_.Write("Programa.exe/em-uso.txt", "x");
  server_.ServeFile("/a", content_);
  server_.Start();

  EXPECT_EQ(FetchError("/a"),
            "Não foi possível excluir o arquivo: " + folder_.WithSeparator() + "Programa.exe");
  EXPECT_EQ(Part(), content_);
}

// The system refuses to replace the earlier file (on Windows: the program it holds is running;
// here an immutable file): the error says the file is in use.
TEST_F(DownloadTest, finalFileTheSystemWillNotReplace_saysItIsInUse) {
  const ScopedImmutable earlier(folder_.Write("Programa.exe", "programa em execução"));
  // Where the file cannot be made immutable, replacing it would succeed and there would be no
  // error to check.
  if (!earlier.Made()) GTEST_SKIP() << "no immutable files here";
  server_.ServeFile("/a", content_);
  server_.Start();

  // The first line is the same as for any path that cannot be deleted; the advice to close the
  // program is added for a file in use.
  EXPECT_EQ(FetchError("/a"),
            "Não foi possível excluir o arquivo: " + folder_.WithSeparator() +
                "Programa.exe\nO arquivo está em uso: feche o programa aberto por ele e tente de "
                "novo.");
  EXPECT_EQ(Part(), content_);
}

TEST_F(DownloadTest, partThatCannotBeCreated_raisesWithThePath) {
  download_.DownloadDest = folder_.WithSeparator() + "nao-existe" + platform::PathSeparator();
  server_.ServeFile("/a", content_);
  server_.Start();

  const std::string error = FetchError("/a");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix.
  // Whatever follows the path in the message is left open.
  EXPECT_EQ(error.rfind("Não foi possível criar o arquivo: " + download_.FinalPath() + ".part", 0), 0u)
      << error;
}

#ifndef _WIN32
// Files of this process may not grow past `bytes` while it lives: writes beyond fail (EFBIG)
// as on a full disk.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG, which the code under test can report.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
    // the soft one again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    // The limit is lifted before the signal handler returns, so at no moment can an oversized
    // write end the process.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};
#endif

TEST_F(DownloadTest, diskFull_raisesWithThePathAndLeavesTheFinalFileAlone) {
#ifdef _WIN32
  GTEST_SKIP() << "the file size limit is a POSIX resource limit";
#else
  folder_.Write("Programa.exe", "copia anterior");
  server_.ServeFile("/a", content_);
  server_.Start();

  // The lambda confines the limit to the fetch, so the checks and the test's own output run
  // without it. At 50000 bytes, less than half of the content fits, and writing fails midway.
  const std::string error = [&] {
    const ScopedFileSizeLimit full(50000);
    return FetchError("/a");
  }();
  EXPECT_EQ(error.rfind("Não foi possível gravar o arquivo: " + download_.FinalPath() + ".part", 0), 0u)
      << error;
  EXPECT_EQ(Final(), "copia anterior");
#endif
}

TEST_F(DownloadTest, hookThatRaises_endsTheTransferAndTheErrorComesOut) {
  server_.ServeFile("/a", content_);
  server_.Start();
  // Each entry makes one hook throw: the first on a status report, the second on a read, when data
  // is already arriving.
  const std::function<void()> breakHook[] = {
      [this] {
        download_.OnHookStatus = [](THookSocketReason, std::int64_t, std::int64_t) {
          throw std::runtime_error("status");
        };
      },
      [this] {
        download_.OnHookMonitor = [](std::int64_t, std::int64_t) { throw std::runtime_error("monitor"); };
      },
  };
  for (const auto& breakOne : breakHook) {
    // The fixture is set up again so that each round starts with fresh hooks. A status hook still
    // throwing from the first round would end the second before the monitor hook was reached.
    SetUp();
    breakOne();
    EXPECT_THROW(Fetch("/a"), std::runtime_error);
    EXPECT_FALSE(Has("Programa.exe"));
  }
}

TEST_F(DownloadTest, proxyInTheEnvironment_isIgnored) {
  // libcurl takes proxies from these variables unless told otherwise. Nothing listens at the
  // address given, so a download that obeyed them would fail. Both spellings are set so the test
  // does not depend on which one is read.
  const ScopedEnvironment proxy({"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"},
                                "http://127.0.0.1:" + std::to_string(ClosedPort()));
  server_.ServeFile("/a", content_);
  server_.Start();

  Fetch("/a");
  EXPECT_EQ(Final(), content_);
}

TEST(CurlEasyTest, optionTheLibraryRefuses_raisesNamingTheOption) {
  CurlEasy curl("http://127.0.0.1/", std::chrono::seconds(1));
  // The list names a protocol libcurl does not know, so setting the option fails at once, with no
  // transfer. The message has to name the option, since the library's own error text would not
  // tell which call was refused.
  const auto error =
      test::RaisedError<std::runtime_error>([&] { curl.Set(CURLOPT_PROTOCOLS_STR, "http,nao-existe"); });
  EXPECT_NE(error.find("CURLOPT_PROTOCOLS_STR"), std::string::npos) << error;
}

}  // namespace
}  // namespace zelvano::download
