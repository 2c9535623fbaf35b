#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <stdexcept>

#include "support/MigrationFixture.h"
#include "support/OwnFirebirdServer.h"
#include "support/OwnOldServer.h"
#include "support/TempFolder.h"

using namespace zelvano;
using namespace zelvano::operations;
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
  EXPECT_TRUE(Logged("Conferido: uma linha de cada tabela lida pelo novo servidor (2 tabela(s))"));
  EXPECT_FALSE(LoggedStartingWith("O banco de dados foi restaurado com todos os registros, mas"));
  EXPECT_EQ(console_.completed, (std::set<Operation>{Operation::Backup, Operation::Restore}));
}

namespace {

// A 2.5 site's database in character set NONE with the UDFs declared as ib_udf.sql and fbudf.sql
// declare them: a computed column calls one, views, a procedure and a trigger use that table,
// others call a UDF themselves, and some use neither.
const char* const kUdfSchema = R"SQL(
declare external function rtrim cstring(255) returns cstring(255) free_it
  entry_point 'IB_UDF_rtrim' module_name 'ib_udf';
declare external function ltrim cstring(255) returns cstring(255) free_it
  entry_point 'IB_UDF_ltrim' module_name 'ib_udf';
declare external function addDay timestamp, int returns timestamp entry_point 'addDay' module_name 'fbudf';
create table clientes (id integer not null primary key, nome varchar(60), rotulo computed by (rtrim(nome)));
create table pedidos (id integer not null primary key, total numeric(12, 2));
create table agenda (id integer, quando timestamp);
create view v_clientes as select id, rotulo from clientes;
create view v_v_clientes as select id, rotulo from v_clientes;
create view v_nome as select id, nome from clientes;
create view v_ltrim as select id, ltrim(nome) as n from v_nome;
create view v_pedidos as select id, total from pedidos;
set term ^;
create procedure p_rotulo returns (r varchar(255)) as begin for select rotulo from v_clientes into :r do suspend; end^
create procedure p_chama returns (r varchar(255)) as begin for select r from p_rotulo into :r do suspend; end^
create procedure p_udf returns (r varchar(255)) as begin r = ltrim('  a'); suspend; end^
create procedure p_ok returns (t numeric(12, 2)) as begin select sum(total) from pedidos into :t; suspend; end^
create trigger t_clientes for clientes before insert as begin new.nome = upper(new.nome); end^
create trigger t_agenda for agenda before insert as begin new.quando = addDay(current_timestamp, 1); end^
create trigger t_pedidos for pedidos before insert as begin if (new.total is null) then new.total = 0; end^
set term ;^
commit;
insert into clientes (id, nome) values (1, 'Ana  ');
insert into pedidos values (1, 10);
)SQL";

// What is done by hand to each object on the restored database: a row read, or the object's own
// source altered (and committed, as an operator would).
const struct {
  const char* object;  // as the warnings name it
  const char* sql;
} kByHand[] = {
    {"UDF RTRIM", "select rtrim('a') from rdb$database"},
    {"UDF LTRIM", "select ltrim('a') from rdb$database"},
    {"UDF ADDDAY", "select addDay(current_timestamp, 1) from rdb$database"},
    {"tabela CLIENTES", "select first 1 * from clientes"},
    {"tabela PEDIDOS", "select first 1 * from pedidos"},
    {"tabela AGENDA", "select first 1 * from agenda"},
    {"view V_CLIENTES", "alter view v_clientes (id, rotulo) as select id, rotulo from clientes"},
    {"view V_V_CLIENTES", "alter view v_v_clientes (id, rotulo) as select id, rotulo from v_clientes"},
    {"view V_NOME", "alter view v_nome (id, nome) as select id, nome from clientes"},
    {"view V_LTRIM", "alter view v_ltrim (id, n) as select id, ltrim(nome) as n from v_nome"},
    {"view V_PEDIDOS", "alter view v_pedidos (id, total) as select id, total from pedidos"},
    {"procedure P_ROTULO",
     "alter procedure p_rotulo returns (r varchar(255)) as begin for select rotulo from "
     "v_clientes into :r do suspend; end"},
    {"procedure P_CHAMA",
     "alter procedure p_chama returns (r varchar(255)) as begin for select r from p_rotulo "
     "into :r do suspend; end"},
    {"procedure P_UDF",
     "alter procedure p_udf returns (r varchar(255)) as begin r = ltrim('  a'); suspend; end"},
    {"procedure P_OK",
     "alter procedure p_ok returns (t numeric(12, 2)) as begin select sum(total) from pedidos "
     "into :t; suspend; end"},
    {"trigger T_CLIENTES", "alter trigger t_clientes as begin new.nome = upper(new.nome); end"},
    {"trigger T_AGENDA", "alter trigger t_agenda as begin new.quando = addDay(current_timestamp, 1); end"},
    {"trigger T_PEDIDOS", "alter trigger t_pedidos as begin if (new.total is null) then new.total = 0; end"},
};

class OldServerUdfTest : public OldServerMigrationTest {
 protected:
  OldServerUdfTest() : OldServerMigrationTest(kUdfSchema, "default character set NONE") {}

  // The objects the 3.0 server refuses when each is used by hand, in a connection of its own.
  std::set<std::string> RefusedByHand() const {
    std::set<std::string> refused;
    for (const auto& each : kByHand) {
      const auto result =
          RunWithCredentials(server_, {Tool(server_, "isql"), "-q", "-b", Remote(server_, Database())},
                             std::string("set term ^;\n") + each.sql + "^\nset term ;^\ncommit;\n");
      if (result.exitCode != 0) refused.insert(each.object);
    }
    return refused;
  }
  // The objects the log warns about.
  std::set<std::string> Named() const {
    static const std::regex kWarning(
        "Aviso: (?:O novo servidor (?:recusa|não lê|não compila o código-fonte) d?[ao] "
        "(tabela|view|procedure|trigger) (\\w+)|UDF (\\w+):).*");
    std::set<std::string> named;
    for (const auto& line : console_.lines) {
      std::smatch match;
      if (!std::regex_match(line, match, kWarning)) continue;
      named.insert(match[3].matched ? "UDF " + match[3].str() : match[1].str() + " " + match[2].str());
    }
    return named;
  }
};

}  // namespace

TEST_F(OldServerUdfTest,
       udfsRefusedByTheNewServer_everyObjectThatUsesThemNamed_asTheServerRefusesThemByHand) {
  WriteOldServerSettings();
  console_.answer = true;  // the UDF declarations are a finding of BACKUP
  ASSERT_EQ(Backup(), "");
  WriteNewServerSettings();
  ASSERT_EQ(Restore(), "");
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1U) << "the data is whole";
  const std::set<std::string> named = Named();

  // 3.0 with UdfAccess = None: the computed column makes its table unreadable, and with it every
  // view, procedure and trigger on it, however far; the fine ones stay fine.
  const std::set<std::string> byHand = RefusedByHand();
  EXPECT_EQ(byHand, (std::set<std::string>{"UDF RTRIM", "UDF LTRIM", "UDF ADDDAY", "tabela CLIENTES",
                                           "view V_CLIENTES", "view V_V_CLIENTES", "view V_NOME",
                                           "view V_LTRIM", "procedure P_ROTULO", "procedure P_CHAMA",
                                           "procedure P_UDF", "trigger T_CLIENTES", "trigger T_AGENDA"}))
      << "the server no longer refuses what the fixture was made for";
  EXPECT_EQ(named, byHand);

  // Each names the way to what is refused, and the server's message: the object's own when the
  // trial of its source got one.
  for (const char* expected :
       {"Aviso: O novo servidor não lê a tabela CLIENTES, que usa a UDF RTRIM (",
        "function RTRIM is not defined",
        "Aviso: O novo servidor recusa a view V_V_CLIENTES, que usa a view V_CLIENTES, que usa a tabela "
        "CLIENTES, que usa a UDF RTRIM (",
        "Aviso: O novo servidor recusa a procedure P_CHAMA, que usa a procedure P_ROTULO, que usa a view "
        "V_CLIENTES, que usa a tabela CLIENTES, que usa a UDF RTRIM (Error while parsing procedure P_CHAMA's "
        "BLR",
        "Aviso: O novo servidor recusa o trigger T_AGENDA, que usa a UDF ADDDAY (",
        "function ADDDAY is not defined"}) {
    EXPECT_TRUE(std::any_of(console_.lines.begin(), console_.lines.end(), [&](const std::string& line) {
      return line.find(expected) != std::string::npos;
    })) << expected;
  }
  // Nothing refused is said to work, and the closing block says the system will not.
  for (const auto& line : console_.lines) EXPECT_EQ(line.find("funciona,"), std::string::npos) << line;
  EXPECT_TRUE(
      LoggedStartingWith("O banco de dados foi restaurado com todos os registros, mas o novo servidor "
                         "recusa 10 objeto(s) ("));
  EXPECT_FALSE(LoggedStartingWith("Conferido: uma linha de cada tabela lida"));
}

namespace {

// 2.5 has no BOOLEAN type, and sites named a domain so; a variable of it compiles on 3.0 as the
// new type, which takes none of the domain's values.
const char* const kBooleanSchema = R"SQL(
create domain boolean as char(1) check (value in ('T', 'F'));
create table contas (id integer, ativa boolean);
set term ^;
create procedure p_ativa returns (r char(1)) as declare variable b boolean; begin b = 'T'; r = b; suspend; end^
create procedure p_outra returns (r char(1)) as declare variable b char(1); begin b = 'T'; r = b; suspend; end^
set term ;^
)SQL";

class OldServerBooleanTest : public OldServerMigrationTest {
 protected:
  OldServerBooleanTest() : OldServerMigrationTest(kBooleanSchema, "default character set NONE") {}
};

}  // namespace

TEST_F(OldServerBooleanTest, variableOfADomainNamedBoolean_compilesOnTheNewServerButFailsToRun_saidSo) {
  WriteOldServerSettings();
  console_.answer = true;  // the domain's name is a word 3.0 reserves
  ASSERT_EQ(Backup(), "");
  WriteNewServerSettings();
  ASSERT_EQ(Restore(), "");
  EXPECT_TRUE(Logged(
      "Aviso: O código-fonte da procedure P_ATIVA compila no novo servidor, mas falha ao executar depois de "
      "um ALTER: nele BOOLEAN é o tipo BOOLEAN, e não o domínio BOOLEAN (CHAR(1)) do servidor antigo, e um "
      "valor que não seja TRUE nem FALSE dá \"conversion error\"; troque no código BOOLEAN por um domínio de "
      "outro nome antes de alterar o objeto"));
  EXPECT_FALSE(LoggedStartingWith("Aviso: O código-fonte da procedure P_OUTRA"));
  EXPECT_FALSE(LoggedStartingWith("Aviso: O novo servidor não compila"));

  // By hand: as restored it runs; altered with its own source it compiles, then fails to run.
  const std::string ddl =
      "set term ^;\nalter procedure p_ativa returns (r char(1)) as declare variable b boolean; begin b = "
      "'T'; "
      "r = b; suspend; end^\nset term ;^\ncommit;\n";
  EXPECT_NE(Isql(Database(), "select r from p_ativa;").find("T"), std::string::npos);
  Isql(Database(), ddl);
  const auto run = RunWithCredentials(
      server_, {Tool(server_, "isql"), "-q", "-b", Remote(server_, Database())}, "select r from p_ativa;\n");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.output.find("conversion error from string \"T\""), std::string::npos) << run.output;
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

// A 2.5 server that opens databases only in the database's own folder.
class RestrictedOldServerTest : public OwnOldServerMigrationTest {
 protected:
  void UseOldServer(const ServerSettings& shared) override {
    own_ = std::make_unique<OwnOldServer>(
        shared, "DatabaseAccess = Restrict " + platform::FromPath(serverFolder_.Path()));
    old_ = own_->Settings();
  }
};

}  // namespace

// The backup is made from the copy in the backup folder, which such a server will not open
// ("Use of database at location … is not allowed by server configuration"): BACKUP says so and
// why, makes no backup, removes the copy and brings the database back online.
TEST_F(RestrictedOldServerTest, backupFolderOutsideDatabaseAccess_saysSoDatabaseBackOnlineNothingDeleted) {
  const TempFolder elsewhere;
  const std::string folder = platform::FromPath(elsewhere.Path() / "BACKUP");
  WriteSettings("localhost", std::to_string(old_.port), Database(), folder, "ZARNEK.FBK");
  programSettings_.user = old_.user;
  programSettings_.password = old_.password;
  Restart();

  const std::string message = Backup();

  EXPECT_NE(message.find("O servidor não abriu a cópia " + folder + "/BDZARNEK.FDB"), std::string::npos)
      << message;
  EXPECT_NE(message.find("is not allowed by server configuration"), std::string::npos) << message;
  EXPECT_NE(message.find("restringe DatabaseAccess"), std::string::npos) << message;
  EXPECT_NE(message.find("o banco de dados não foi apagado"), std::string::npos) << message;
  EXPECT_FALSE(Exists(folder + "/BDZARNEK.FDB"));
  EXPECT_FALSE(Exists(folder + "/ZARNEK.FBK"));
  EXPECT_TRUE(console_.completed.empty());
  EXPECT_NE(OldIsql("set list on;\nselect mon$shutdown_mode as modo, (select count(*) from clientes) as "
                    "linhas from mon$database;")
                .find("MODO                            0"),
            std::string::npos);
}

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
    programSettings_.user = c.oldServer ? old_.user : server_.user;
    programSettings_.password = c.password ? c.password : (c.oldServer ? old_.password : server_.password);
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
