// Data a 2.5 database holds that Firebird 3.0's restore refuses: NULL under NOT NULL, through
// the column's own flag (added over existing rows, or set in the system tables) and through a
// domain. Made by 2.5's own isql; BACKUP from 2.5, RESTORE onto 3.0.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::test;

namespace {

// CONTATOS has no primary key: its rows are named by RDB$DB_KEY. ITENS has none of it.
const char* const kNullsSchema = R"SQL(
create domain d_obrigatorio integer not null;
create table clientes (id integer not null primary key, nome varchar(40));
insert into clientes values (1, 'ANA');
insert into clientes values (2, null);
commit;
alter table clientes add codigo integer not null;
alter table clientes add grupo d_obrigatorio;
alter table clientes add criado date default '2020-01-02' not null;
commit;
update rdb$relation_fields set rdb$null_flag = 1 where rdb$relation_name = 'CLIENTES' and rdb$field_name = 'NOME';
create table contatos (fone varchar(20));
insert into contatos values ('5555');
commit;
alter table contatos add "Tipo" varchar(5) not null;
create table itens (id integer not null primary key, qtd integer not null);
insert into itens values (1, 3);
)SQL";

// What the operator's copy holds, to see that "Não" left the rows as they were.
const char* const kRows = R"SQL(
set list on;
select id, nome, iif(nome is null, 'NULL', ''), iif(codigo is null, 'NULL', ''), iif(grupo is null, 'NULL', ''),
       criado from clientes order by id;
select fone, iif("Tipo" is null, 'NULL', '') from contatos;
)SQL";

class RefusedDataTest : public OldServerMigrationTest {
 protected:
  RefusedDataTest() : OldServerMigrationTest(kNullsSchema) {}

  // The question's lines that name a NOT NULL column holding NULL.
  std::vector<std::string> NullFindings() const {
    std::vector<std::string> found;
    for (const auto& line : console_.lines) {
      const std::string mark = "Dado que o RESTORE no Firebird 3.0 recusa: ";
      if (line.rfind(mark, 0) == 0) found.push_back(line.substr(mark.size()));
    }
    return found;
  }

  // The UPDATE of each finding, as the operator copies it.
  static std::string MendingSql(const std::vector<std::string>& findings) {
    std::string sql;
    for (const auto& finding : findings) sql += finding.substr(finding.find("UPDATE ")) + "\n";
    return sql + "commit;\n";
  }
};

}  // namespace

TEST_F(RefusedDataTest, nullsUnderNotNull_listedWithKeyAndMend_naoLeavesTheDatabase) {
  const std::string before = OldIsql(kRows);
  WriteOldServerSettings();
  ASSERT_EQ(Backup(), "");
  ASSERT_EQ(console_.questions.size(), 1u);
  const std::string& question = console_.questions[0];
  EXPECT_NE(question.find("Colunas NOT NULL que guardam NULL"), std::string::npos) << question;
  const auto findings = NullFindings();
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0],
            "CLIENTES: NULL em colunas NOT NULL: NOME (exemplo: ID = 2), CODIGO (exemplo: ID = 1), GRUPO pelo "
            "domínio D_OBRIGATORIO (exemplo: ID = 1); para corrigir no servidor 2.x: UPDATE \"CLIENTES\" SET "
            "\"NOME\" = coalesce(\"NOME\", ''), \"CODIGO\" = coalesce(\"CODIGO\", 0), \"GRUPO\" = "
            "coalesce(\"GRUPO\", 0) WHERE \"NOME\" IS NULL OR \"CODIGO\" IS NULL OR \"GRUPO\" IS NULL;");
  EXPECT_EQ(findings[1].rfind("CONTATOS: NULL em colunas NOT NULL: Tipo (exemplo: RDB$DB_KEY = 0x", 0), 0u)
      << findings[1];
  EXPECT_NE(findings[1].find("UPDATE \"CONTATOS\" SET \"Tipo\" = coalesce(\"Tipo\", '') WHERE \"Tipo\" IS NULL;"),
            std::string::npos)
      << findings[1];
  EXPECT_NE(question.find("\n- " + findings[0]), std::string::npos) << question;
  // "Não": the database is online, with the same rows, and nothing was written.
  EXPECT_TRUE(Exists(Database()));
  EXPECT_FALSE(Exists(BackupFile()));
  EXPECT_EQ(OldIsql(kRows), before);

  // The mending SQL works on 2.5: then no finding is left and the migration completes.
  OldIsql(MendingSql(findings));
  console_.lines.clear();
  console_.questions.clear();
  ASSERT_EQ(Backup(), "");
  EXPECT_TRUE(NullFindings().empty());
  EXPECT_TRUE(console_.questions.empty()) << console_.questions[0];
  WriteNewServerSettings();
  ASSERT_EQ(Restore(), "");
  EXPECT_EQ(console_.completed, (std::set<Operation>{Operation::Backup, Operation::Restore}));
}
