#include <gtest/gtest.h>

#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const char* const kSchemaAndData = R"SQL(
create table clientes (id integer not null primary key, nome varchar(60), cidade varchar(40));
create table pedidos (id integer not null primary key, cliente_id integer not null references clientes (id),
                      total numeric(12, 2), obs blob sub_type text, foto blob sub_type binary, emitido timestamp);
create table itens (pedido_id integer not null references pedidos (id), linha integer not null,
                    produto varchar(40), quantidade integer, primary key (pedido_id, linha));
create index idx_clientes_cidade on clientes (cidade);
create generator gen_pedidos;
set generator gen_pedidos to 41;
commit;
insert into clientes values (1, 'JOÃO DA CONCEIÇÃO', 'SÃO PAULO');
insert into clientes values (2, 'Ana Müller', 'Curitiba');
insert into pedidos values (10, 1, 1234.56, 'Observação: entrega às 9h — pagar na ação', x'00FF10A0', '2024-03-01 10:30:00');
insert into pedidos values (11, 2, 0.10, null, null, null);
insert into itens values (10, 1, 'Café', 3);
insert into itens values (10, 2, 'Pão de queijo', 12);
insert into itens values (11, 1, 'Açúcar', 1);
)SQL";

// What the comparison looks at: user tables, keys and indices, the generator, every row. A
// restore leaves some flags null where the original holds 0: they mean the same.
const char* const kContents = R"SQL(
set list on;
select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0 order by 1;
select trim(rdb$index_name), trim(rdb$relation_name), coalesce(rdb$unique_flag, 0), coalesce(rdb$index_inactive, 0),
       trim(rdb$foreign_key) from rdb$indices where coalesce(rdb$system_flag, 0) = 0 order by 1;
select trim(rdb$constraint_name), trim(rdb$constraint_type), trim(rdb$relation_name)
       from rdb$relation_constraints where rdb$constraint_type in ('PRIMARY KEY', 'FOREIGN KEY') order by 1;
select gen_id(gen_pedidos, 0) from rdb$database;
select * from clientes order by id;
select id, cliente_id, total, cast(obs as varchar(200)), cast(foto as varchar(10) character set octets), emitido
       from pedidos order by id;
select * from itens order by pedido_id, linha;
)SQL";

}  // namespace

TEST_F(MigrationTest, backupThenRestore_databaseHoldsTheSameMetadataAndData) {
  CreateDatabase(Database(), kSchemaAndData);
  const std::string before = Isql(Database(), kContents);
  ASSERT_NE(before.find("JOÃO DA CONCEIÇÃO"), std::string::npos) << before;
  WriteUsualSettings("LOCALHOST");

  operations_->RunBackup(settings::ReadMigracaoSettings(*migra_));
  ASSERT_FALSE(Exists(Database()));
  operations_->RunRestore(settings::ReadMigracaoSettings(*migra_));

  EXPECT_EQ(Isql(Database(), kContents), before);
  EXPECT_EQ(console_.completed, (std::set<Operation>{Operation::Backup, Operation::Restore}));
}
