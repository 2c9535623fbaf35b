// Data a 2.5 database holds that Firebird 3.0's restore refuses: NULL under NOT NULL, through
// the column's own flag (added over existing rows, or set in the system tables) and through a
// domain (added over existing rows, or taken over by a column). Made by 2.5's own isql; BACKUP from 2.5,
// RESTORE onto 3.0.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "firebird/ClientLibraryLoader.h"
#include "operations/checks/NotNullData.h"
#include "support/MigrationFixture.h"
#include "support/RaisedError.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// CONTATOS has no primary key: its rows are named by RDB$DB_KEY, and its NULL is found through an
// index. CLIENTES's columns share one scan, whose first row has NULL in two of the three. ITENS
// holds no NULL.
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
commit;
create index idx_contatos_tipo on contatos ("Tipo");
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

  // Empty when 3.0's isql runs `sql` on the database, else its refusal.
  std::string NewRefusal(const std::string& sql) const {
    return RaisedError([&] { Isql(Database(), sql); });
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
  EXPECT_EQ(
      findings[0],
      "CLIENTES: NULL em colunas NOT NULL: NOME (exemplo: ID = 2), CODIGO (exemplo: ID = 1), GRUPO pelo "
      "domínio D_OBRIGATORIO (exemplo: ID = 1); para corrigir no servidor 2.x: UPDATE \"CLIENTES\" SET "
      "\"NOME\" = coalesce(\"NOME\", ''), \"CODIGO\" = coalesce(\"CODIGO\", 0), \"GRUPO\" = "
      "coalesce(\"GRUPO\", 0) WHERE \"NOME\" IS NULL OR \"CODIGO\" IS NULL OR \"GRUPO\" IS NULL;");
  EXPECT_EQ(findings[1].rfind("CONTATOS: NULL em colunas NOT NULL: Tipo (exemplo: RDB$DB_KEY = 0x", 0), 0u)
      << findings[1];
  EXPECT_NE(
      findings[1].find("UPDATE \"CONTATOS\" SET \"Tipo\" = coalesce(\"Tipo\", '') WHERE \"Tipo\" IS NULL;"),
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

TEST_F(RefusedDataTest, timeUsedUp_tablesLeftUnreadAreNamed) {
  firebird::ClientLibraryLoader loader(program_.WithSeparator());
  firebird::DatabaseAttachment attachment(loader.Current(), Remote(old_, Database()), old_.user,
                                          old_.password);
  const auto found = NullsUnderNotNull(attachment, std::chrono::milliseconds(0));
  EXPECT_TRUE(found.findings.empty());
  EXPECT_EQ(found.unread, (std::vector<std::string>{"CLIENTES", "CONTATOS", "ITENS"}));
}

namespace {

// Two ways 2.5 lets a NULL in under NOT NULL that leave its catalog as DDL leaves it: a NOT NULL
// declared with the table, taken off in the system tables and put back there (its NOT NULL
// constraint stays, the table keeps its one format), and a column moved onto a NOT NULL domain
// over its NULLs (the same type: no new format). Nothing in the catalog tells these tables from
// ones that cannot hold a NULL, so the look reads their rows.
class CatalogLikeDdlTest : public OldServerMigrationTest {
 protected:
  CatalogLikeDdlTest()
      : OldServerMigrationTest(
            "create domain d_grupo integer not null;\n"
            "create table produtos (id integer not null primary key, nome varchar(40) not null, grupo "
            "integer);\n"
            "insert into produtos values (1, 'CANETA', null);\n") {}
};

}  // namespace

TEST_F(CatalogLikeDdlTest, nullUnderAFlagPutBackByHandOrADomainTakenOver_found) {
  const auto nameFlag = [](const std::string& value) {
    return "update rdb$relation_fields set rdb$null_flag = " + value +
           " where rdb$relation_name = 'PRODUTOS' and rdb$field_name = 'NOME';\ncommit;\n";
  };
  OldIsql(nameFlag("null"));
  OldIsql("insert into produtos values (2, null, 7);\ncommit;\n");
  OldIsql(nameFlag("1") + "alter table produtos alter grupo type d_grupo;\ncommit;\n");
  EXPECT_EQ(
      WholeNumbersIn(OldIsql(
          "set list on;\n"
          "select count(*) as formatos from rdb$formats f join rdb$relations r on r.rdb$relation_id = "
          "f.rdb$relation_id where r.rdb$relation_name = 'PRODUTOS';\n"
          "select count(*) as restricao_nome from rdb$relation_constraints c join rdb$check_constraints k "
          "on k.rdb$constraint_name = c.rdb$constraint_name where c.rdb$relation_name = 'PRODUTOS' and "
          "c.rdb$constraint_type = 'NOT NULL' and k.rdb$trigger_name = 'NOME';\n")),
      (std::set<int>{1}))
      << "one format, and NOME's NOT NULL constraint as CREATE TABLE made it";

  firebird::ClientLibraryLoader loader(program_.WithSeparator());
  firebird::DatabaseAttachment attachment(loader.Current(), Remote(old_, Database()), old_.user,
                                          old_.password);
  const auto found = NullsUnderNotNull(attachment);
  EXPECT_EQ(found.findings,
            (std::vector<std::string>{
                "PRODUTOS: NULL em colunas NOT NULL: NOME (exemplo: ID = 2), GRUPO pelo domínio D_GRUPO "
                "(exemplo: ID = 1); para corrigir no servidor 2.x: UPDATE \"PRODUTOS\" SET \"NOME\" = "
                "coalesce(\"NOME\", ''), \"GRUPO\" = coalesce(\"GRUPO\", 0) WHERE \"NOME\" IS NULL OR "
                "\"GRUPO\" IS NULL;"}));
  EXPECT_TRUE(found.unread.empty());
}

TEST_F(RefusedDataTest,
       restoreRefused_saidInPortuguese_withoutValidityEveryRow_greenOnceMendedAndClickedAgain) {
  WriteOldServerSettings();
  console_.answer = true;
  ASSERT_EQ(Backup(), "");
  ASSERT_FALSE(Exists(Database()));

  // "Não": nothing restored, and the way back named.
  WriteNewServerSettings();
  console_.answer = false;
  console_.questions.clear();
  const std::string refused = Restore();
  // The restore stops on the first table it fills.
  EXPECT_EQ(
      refused.rfind("O Firebird 3.0 recusou um valor da tabela CONTATOS, coluna Tipo: NULL em coluna NOT "
                    "NULL (validation error for column \"CONTATOS\".\"Tipo\", value \"*** null ***\")",
                    0),
      0u)
      << refused;
  EXPECT_NE(refused.find("BDZARNEK.FDB, que só um servidor Firebird 2.x abre"), std::string::npos) << refused;
  ASSERT_EQ(console_.questions.size(), 1u);
  EXPECT_NE(console_.questions[0].find("Deseja restaurar sem as condições de validade?"), std::string::npos);
  EXPECT_FALSE(Exists(Database()));
  EXPECT_TRUE(console_.completed.count(Operation::Restore) == 0);

  // "Sim": every row, the rows to mend listed, not green.
  console_.answer = true;
  console_.lines.clear();
  const std::string pending = Restore();
  ASSERT_TRUE(Exists(Database())) << pending;
  EXPECT_TRUE(LoggedStartingWith("............Contagem de registros conferida: 3 tabelas, 4 registros"))
      << pending;
  EXPECT_NE(pending.find("tem todas as linhas do backup, mas "), std::string::npos) << pending;
  EXPECT_NE(
      pending.find("\n- CLIENTES: NULL em colunas NOT NULL: NOME em 1 linha(s): ID = 2; CODIGO em 2 "
                   "linha(s): ID = 1, ID = 2; GRUPO (domínio D_OBRIGATORIO) em 2 linha(s): ID = 1, ID = 2; "
                   "para corrigir: UPDATE \"CLIENTES\" SET"),
      std::string::npos)
      << pending;
  EXPECT_TRUE(
      LoggedStartingWith("Linha a corrigir: CONTATOS: NULL em colunas NOT NULL: Tipo em 1 linha(s): "
                         "RDB$DB_KEY = 0x"));
  EXPECT_TRUE(console_.completed.count(Operation::Restore) == 0);
  EXPECT_TRUE(Exists(BackupFile() + ".condicoes"));
  // What held went back at once: ITENS.QTD is NOT NULL again, CLIENTES.CODIGO not yet.
  EXPECT_NE(NewRefusal("insert into itens values (2, null);").find("validation error"), std::string::npos);
  EXPECT_EQ(
      NewRefusal("insert into clientes (id, codigo) values (9, null); delete from clientes where id = 9; "
                 "commit;"),
      "");

  // A click with the rows not mended stays where it is.
  console_.lines.clear();
  EXPECT_NE(Restore().find("tem todas as linhas do backup, mas "), std::string::npos);
  EXPECT_TRUE(console_.completed.count(Operation::Restore) == 0);

  // Mended with the listed SQL on the new database, the next click puts the conditions back.
  std::string mend;
  for (const auto& line : console_.lines) {
    if (line.rfind("Linha a corrigir: ", 0) == 0) mend += line.substr(line.find("UPDATE ")) + "\n";
  }
  ASSERT_EQ(Isql(Database(), mend + "commit;\n"), "");
  console_.lines.clear();
  ASSERT_EQ(Restore(), "");
  EXPECT_TRUE(console_.completed.count(Operation::Restore) == 1);
  EXPECT_FALSE(Exists(BackupFile() + ".condicoes"));
  // Each condition holds again: the column's own, the domain's, and the one set in the system tables.
  for (const std::string values : {"(9, 'X', null, 1)", "(9, 'X', 1, null)", "(9, null, 1, 1)"}) {
    EXPECT_NE(NewRefusal("insert into clientes (id, nome, codigo, grupo) values " + values + ";")
                  .find("validation error"),
              std::string::npos)
        << values;
  }
}

// The backup's SHA-256 is proven once the service has read the file, before anything else: a
// record whose hash the file does not have refuses the restore its NULLs stop, and nothing is
// offered to be restored without the validity conditions.
TEST_F(RefusedDataTest, restoreRefusedOfAFileNotBackupsOwn_noRestoreWithoutValidityOffered) {
  WriteOldServerSettings();
  console_.answer = true;
  ASSERT_EQ(Backup(), "");
  const std::string recordPath = BackupFile() + ".tabelas";
  std::string record = FileBytes(recordPath);
  const std::string mark = "# sha256: ";
  const auto at = record.find(mark);
  ASSERT_NE(at, std::string::npos) << record;
  record.replace(at + mark.size(), 64, std::string(64, 'a'));
  std::ofstream(recordPath, std::ios::binary | std::ios::trunc) << record;

  WriteNewServerSettings();
  console_.questions.clear();
  const std::string refused = Restore();
  EXPECT_NE(refused.find("O arquivo de backup foi alterado depois do BACKUP: " + BackupFile() +
                         " não tem mais o SHA-256 registrado(s) em " + recordPath),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("Nada foi restaurado."), std::string::npos) << refused;
  EXPECT_EQ(refused.find("O Firebird 3.0 recusou"), std::string::npos) << refused;
  EXPECT_TRUE(LoggedStartingWith("gbak:"));
  EXPECT_TRUE(console_.questions.empty()) << console_.questions[0];
  EXPECT_FALSE(Exists(Database()));
  EXPECT_FALSE(Exists(BackupFile() + ".condicoes"));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}

// On a server reached by a name the program does not take for this machine ("127.1" is 127.0.0.1
// spelt short) it cannot look at the server's files: a database already at the name of the
// backup's metadata copy is the server's refusal to make the copy, and stays as it was.
TEST_F(RefusedDataTest, restoreWithoutValidityOnAServerElsewhere_aDatabaseAtTheCopysNameLeftAlone) {
  WriteOldServerSettings();
  console_.answer = true;
  ASSERT_EQ(Backup(), "");
  const std::string copy = Database() + ".condicoes.tmp";
  CreateDatabase(copy, "create table guardada (id integer);\ninsert into guardada values (7);");

  WriteNewServerSettings("127.1");
  const std::string refused = Restore();
  EXPECT_NE(refused.find("Não foi possível ler as condições de validade do backup; nada foi restaurado"),
            std::string::npos)
      << refused;
  EXPECT_NE(refused.find("already exists"), std::string::npos) << refused;
  ASSERT_TRUE(Exists(copy));
  EXPECT_NE(Isql(copy, "select id from guardada;").find('7'), std::string::npos);
  EXPECT_FALSE(Exists(Database()));
  EXPECT_FALSE(Exists(BackupFile() + ".condicoes"));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);

  // Once it is gone, the copy the server makes is this click's, and goes when it is read.
  Isql(copy, "drop database;");
  const std::string pending = Restore();
  EXPECT_NE(pending.find("tem todas as linhas do backup, mas "), std::string::npos) << pending;
  EXPECT_FALSE(Exists(copy));
  EXPECT_TRUE(Exists(BackupFile() + ".condicoes"));
}
