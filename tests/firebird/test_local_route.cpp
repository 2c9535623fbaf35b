// HOST=LOCALHOST with a 3.0 client where there is a local protocol (Windows): xnet first; when it
// does not connect (a 2.x server offers none), TCP/IP to localhost on the same port; the log says
// which route the program takes, once, and when it leaves xnet. The scripted client library refuses xnet
// names on request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "support/TempFolder.h"

using namespace zelvano;

namespace {

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}

struct Route {
  std::string serviceName;
  std::vector<std::string> lines;
};

// Two calls on one service, as BACKUP makes several: the route taken and what the log heard.
Route TwoCalls(bool xnetConnects) {
  SetVariable("ZELVANO_FAKE_FBCLIENT_NO_XNET", xnetConnects ? "" : "1");
  test::TempFolder program;
  const std::filesystem::path fake(SCRIPTED_FBCLIENT_PATH);
  std::filesystem::copy_file(fake, program.Path() / fake.filename());
  firebird::ClientLibraryLoader loader(program.WithSeparator(), {platform::FromPath(fake.filename())});
  firebird::BackupService service(loader);
  service.Protocol = firebird::TIBProtocol::ipLocal;
  service.Host = "LOCALHOST";
  service.Port = 3050;
  service.Database = "Z.FDB";
  Route route;
  service.OnProgress = [&route](const std::string& line) { route.lines.push_back(line); };
  EXPECT_EQ(service.ServerVersion(), "LI-V3.0.0.0 Firebird 3.0 (fake)");
  EXPECT_EQ(service.ServerVersion(), "LI-V3.0.0.0 Firebird 3.0 (fake)");
  route.serviceName = service.LastCall().serviceName;
  SetVariable("ZELVANO_FAKE_FBCLIENT_NO_XNET", "");
  return route;
}

TEST(LocalRoute, xnetFirstThenTcpToLocalhostOnceItFails) {
  if (!platform::HasLocalServerTransport()) GTEST_SKIP() << "no local protocol on this system";
  const Route local = TwoCalls(true);
  const std::string said =
      "Rota até o servidor: xnet://service_mgr e xnet://Z.FDB (HOST=LOCALHOST na porta padrão 3050: o "
      "protocolo "
      "local xnet, e TCP/IP a localhost se ele não conectar)";
  EXPECT_EQ(local.serviceName, "xnet://service_mgr");
  EXPECT_EQ(local.lines, std::vector<std::string>{said});

  const Route tcp = TwoCalls(false);
  EXPECT_EQ(tcp.serviceName, "localhost/3050:service_mgr");
  ASSERT_EQ(tcp.lines.size(), 2u);
  EXPECT_EQ(tcp.lines[0], said);
  EXPECT_EQ(tcp.lines[1],
            "A conexão local pelo protocolo xnet falhou (Unable to complete network request to host "
            "\"xnet://Global\\FIREBIRD\".); conectando por TCP/IP a localhost/3050:service_mgr");
}

}  // namespace
