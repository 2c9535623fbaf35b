// Fetching a signature: bounded in size and in time, and telling an unreachable server and an
// error status apart from a failure.
#include <gtest/gtest.h>

#include "download/FetchText.h"
#include "support/DownloadFixture.h"

namespace zelvano::download {
namespace {

using test::LoopbackServer;

// Fetches small texts from a loopback server and checks how each outcome is reported: complete,
// failed, error status or unreachable. One table pairs each address with its expected end and
// reason, and a single loop runs them all under the same limits. The size limit is inclusive:
// 65536 bytes pass and 65537 fail. Whatever does not end as Complete must return empty text, so
// the ten bytes of the partial response are not handed on.
TEST(FetchTextTest, response_isTakenOnlyWhenWholeSmallAndInTime) {
  const std::string signature = "untrusted comment: assinatura\nRWQ...\n";
  struct Case {
    const char* what;
    std::string url;
    TransferEnd end;
    std::string reason;
  };
  LoopbackServer server;
  server.ServeFile("/a.minisig", signature);
  server.ServeFile("/grande.minisig", std::string(64 * 1024 + 1, 'x'));
  server.ServeFile("/limite.minisig", std::string(64 * 1024, 'x'));
  server.ServeStatus("/falta.minisig", 404);
  server.Serve("/parcial.minisig", [&](const httplib::Request&, httplib::Response& response) {
    response.status = 206;
    response.set_header("Content-Range", "bytes 0-9/100");
    response.set_content(signature.substr(0, 10), "text/plain");
  });
  server.ServeDribbling("/gotas.minisig", signature, std::chrono::seconds(3));
  server.Start();
  const Case cases[] = {
      {"signature", server.Url("/a.minisig"), TransferEnd::Complete, ""},
      {"at the size limit", server.Url("/limite.minisig"), TransferEnd::Complete, ""},
      {"beyond the size limit", server.Url("/grande.minisig"), TransferEnd::Failed,
       "arquivo maior que 65536 bytes"},
      {"missing", server.Url("/falta.minisig"), TransferEnd::ErrorStatus,
       "o servidor respondeu com o status 404"},
      {"partial response", server.Url("/parcial.minisig"), TransferEnd::Failed,
       "resposta inesperada do servidor (status 206)"},
      {"one byte every three seconds", server.Url("/gotas.minisig"), TransferEnd::Failed,
       "não chegou em 2 s"},
      {"nothing listening", "http://127.0.0.1:" + std::to_string(test::ClosedPort()) + "/a.minisig",
       TransferEnd::Unreachable, ""},
  };

  for (const auto& test : cases) {
    SCOPED_TRACE(test.what);
    // The slow route sends a byte every 3 s, within the 10 s limit, so it is the 2 s limit that
    // ends it, as the expected reason says.
    const auto fetched = FetchText(test.url, 64 * 1024, std::chrono::seconds(10), std::chrono::seconds(2));
    EXPECT_EQ(fetched.result.end, test.end);
    if (test.end == TransferEnd::Unreachable) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix and leaves the rest of the message open.
      EXPECT_EQ(fetched.result.reason.rfind("não foi possível conectar ao servidor de download", 0), 0u)
          << fetched.result.reason;
    } else {
      EXPECT_EQ(fetched.result.reason, test.reason);
    }
    if (test.end != TransferEnd::Complete) {
      EXPECT_EQ(fetched.text, "");
    }
  }
  // The loop compares no text for completed fetches; this checks that the signature comes back
  // unchanged, here under a smaller limit.
  EXPECT_EQ(FetchText(server.Url("/a.minisig"), 1024, std::chrono::seconds(10), std::chrono::seconds(2)).text,
            signature);
}

}  // namespace
}  // namespace zelvano::download
