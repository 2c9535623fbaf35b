#include <gtest/gtest.h>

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
