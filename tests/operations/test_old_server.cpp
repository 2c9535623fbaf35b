#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <stdexcept>

#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::test;

namespace {

// A small database as a 2.5 site has it: keys, a generator, accented text, a computed column.
const char* const kOldSchema = R"SQL(
create table clientes (id integer not null primary key, nome varchar(60), cidade varchar(40),
                       rotulo computed by (nome || ' - ' || cidade));
create table pedidos (id integer not null primary key, cliente_id integer not null references clientes (id),
                      total numeric(12, 2), obs blob sub_type text);
create index idx_clientes_cidade on clientes (cidade);
create generator gen_pedidos;
set generator gen_pedidos to 41;
commit;
insert into clientes (id, nome, cidade) values (1, 'JOÃO DA CONCEIÇÃO', 'SÃO PAULO');
insert into clientes (id, nome, cidade) values (2, 'Ana Müller', 'Curitiba');
insert into pedidos values (10, 1, 1234.56, 'Observação: entrega às 9h');
insert into pedidos values (11, 2, 0.10, null);
)SQL";

const char* const kContents = R"SQL(
set list on;
select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 order by 1;
select trim(rdb$index_name), trim(rdb$relation_name), coalesce(rdb$unique_flag, 0), coalesce(rdb$index_inactive, 0)
       from rdb$indices where coalesce(rdb$system_flag, 0) = 0 order by 1;
select gen_id(gen_pedidos, 0) from rdb$database;
select * from clientes order by id;
select id, cliente_id, total, cast(obs as varchar(200)) from pedidos order by id;
)SQL";

class OldServerTest : public OldServerMigrationTest {
 protected:
  OldServerTest() : OldServerMigrationTest(kOldSchema) {}

  // What the same database holds after gbak -b on 2.5 and gbak -c on 3.0, by hand.
  std::string ByHandRoundTrip() const {
    const std::string backup = platform::FromPath(serverFolder_.Path() / "BYHAND.FBK");
    const std::string restored = platform::FromPath(serverFolder_.Path() / "BYHAND.FDB");
    const auto backedUp = RunWithCredentials(
        old_, {Tool(old_, "gbak"), "-b", "-se", Remote(old_, "service_mgr"), Database(), backup});
    if (backedUp.exitCode != 0) throw std::runtime_error("gbak -b on 2.5: " + backedUp.output);
    GbakRestore(backup, restored);
    return Isql(restored, kContents);
  }
};

}  // namespace

TEST_F(OldServerTest, backupFromOldServerThenRestoreOnNew_sameAsGbakByHand) {
  const std::string byHand = ByHandRoundTrip();
  ASSERT_NE(byHand.find("JOÃO DA CONCEIÇÃO - SÃO PAULO"), std::string::npos) << byHand;
  WriteOldServerSettings();
  ASSERT_EQ(Backup(), "");
  EXPECT_TRUE(LoggedStartingWith("............Servidor Firebird: LI-V2.5.9"));
  ASSERT_FALSE(Exists(Database()));
  ASSERT_TRUE(Exists(DatabaseCopy()));

  WriteNewServerSettings();
  ASSERT_EQ(Restore(), "");
  EXPECT_EQ(Isql(Database(), kContents), byHand);
  EXPECT_EQ(console_.completed, (std::set<Operation>{Operation::Backup, Operation::Restore}));
}

// Two servers side by side, as a migration has them: HOST=LOCALHOST on the 2.5 server's port reaches
// that server over TCP/IP, not the one of the default port, and the log says which route and why.
TEST_F(OldServerTest, localhostOnTheOldServersPort_backsUpFromTheOldServer) {
  WriteOldServerSettings("LOCALHOST");
  ASSERT_EQ(Backup(), "");
  const std::string route = "localhost/" + std::to_string(old_.port) + ":";
  EXPECT_TRUE(
      Logged("Rota até o servidor: " + route + "service_mgr e " + route + Database() +
             " (HOST=LOCALHOST com PORTA=" + std::to_string(old_.port) +
             ": o protocolo local só alcança o servidor da porta padrão 3050, então TCP/IP a localhost na "
             "porta " +
             std::to_string(old_.port) + ")"));
  EXPECT_TRUE(LoggedStartingWith("............Servidor Firebird: LI-V2.5.9"));
  EXPECT_EQ(operations_->Backup().LastCall().serviceName, route + "service_mgr");
  EXPECT_FALSE(Exists(Database()));
  EXPECT_TRUE(Exists(BackupFile()));
  EXPECT_EQ(console_.completed, std::set<Operation>{Operation::Backup});
}

namespace {

// A port on this machine where nothing listens.
int SilentPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no free port");
  close(probe);
  return ntohs(address.sin_port);
}

}  // namespace

// A refused login or a port where nothing listens: the error box says in Portuguese which server
// (host, port, route) and why, then the client's own words; nothing is touched.
TEST_F(OldServerTest, refusedConnection_namesServerPortRouteAndReason) {
  const int silent = SilentPort();
  const struct {
    const char* scenario;
    const char* host;
    bool oldServer;  // BACKUP from the 2.5 server; RESTORE onto 3.0 otherwise
    int port;
    const char* password;
    std::string lead;
    const char* clientText;
  } cases[] = {
      {"BACKUP, wrong password, LOCALHOST", "LOCALHOST", true, old_.port, "errada",
       "O login foi recusado pelo servidor Firebird em localhost, porta " + std::to_string(old_.port) +
           " (TCP/IP: localhost/" + std::to_string(old_.port) +
           ":service_mgr): usuário ou senha não conferem",
       "Your user name and password are not defined"},
      {"BACKUP, nothing listens, LOCALHOST", "LOCALHOST", true, silent, nullptr,
       "Não foi possível chegar ao servidor Firebird em localhost, porta " + std::to_string(silent) +
           " (TCP/IP: localhost/" + std::to_string(silent) + ":service_mgr): nenhum servidor responde ali",
       "Unable to complete network request to host \"localhost\""},
      {"BACKUP, nothing listens, TCP/IP", "localhost", true, silent, nullptr,
       "Não foi possível chegar ao servidor Firebird em localhost, porta " + std::to_string(silent) +
           " (TCP/IP: localhost/" + std::to_string(silent) + ":service_mgr): nenhum servidor responde ali",
       "Failed to establish a connection."},
      {"RESTORE, wrong password, TCP/IP", "localhost", false, server_.port, "errada",
       "O login foi recusado pelo servidor Firebird em localhost, porta " + std::to_string(server_.port) +
           " (TCP/IP: localhost/" + std::to_string(server_.port) +
           ":service_mgr): usuário ou senha não conferem",
       "Your user name and password are not defined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    WriteSettings(c.host, std::to_string(c.port), Database(), BackupFolder(), "ZARNEK.FBK");
    programa_.user = c.oldServer ? old_.user : server_.user;
    programa_.password = c.password ? c.password : (c.oldServer ? old_.password : server_.password);
    Restart();
    const std::string message = c.oldServer ? Backup() : Restore();
    EXPECT_EQ(message.rfind(c.lead, 0), 0u) << message;
    EXPECT_NE(message.find("\n"), std::string::npos) << message;
    EXPECT_NE(message.find(c.clientText, message.find('\n')), std::string::npos) << message;
    EXPECT_TRUE(Exists(Database()));
    EXPECT_FALSE(Exists(BackupFile()));
    EXPECT_TRUE(console_.completed.empty());
  }
}
