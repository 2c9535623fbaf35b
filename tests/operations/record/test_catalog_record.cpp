/*
 * Takes a small database through BACKUP and RESTORE and checks the catalog record that links the
 * two. The first test reads the record BACKUP writes, compares it with what the schema created,
 * then lets RESTORE compare the new database with it. The second edits one line of that record
 * before each restore, so the mismatch comes from the record while the backup stays intact. An
 * empty string from Backup or Restore is the success the tests expect, and the console object
 * collects the log lines and completed operations they check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/record/BackupRecord.h"
#include "platform/Files.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// A generator at a known value, an inactive index beside the primary key's, a view, a trigger, a
// procedure and a UDF whose library does not exist.
const char* const kSchema =
    "create table clientes (id integer primary key, nome varchar(40));\n"
    "insert into clientes values (1, 'ANA');\ncommit;\n"
    "create sequence g_clientes;\nset generator g_clientes to 41;\n"
    "create index ix_nome on clientes (nome);\nalter index ix_nome inactive;\n"
    "create view v_clientes as select nome from clientes;\n"
    "set term ^;\n"
    "create trigger t_clientes for clientes before insert as begin new.nome = upper(new.nome); end^\n"
    "create procedure p_total returns (total integer) as begin select count(*) from clientes into total; "
    "suspend; end^\n"
    "set term ;^\n"
    "declare external function f_ausente integer returns integer by value entry_point 'fn_ausente' "
    "module_name 'zelvano_ausente';\n";

class CatalogRecordTest : public DatabaseMigrationTest {
 protected:
  CatalogRecordTest() : DatabaseMigrationTest(kSchema) {}

  // Both tests rely on this path: the first parses the file there, the second rewrites it in place
  // before RESTORE reads it.
  std::string Record() const { return BackupFile() + ".tabelas"; }
};

TEST_F(CatalogRecordTest, backupRecordsTheCatalog_restoreProvesIt) {
  WriteUsualSettings();
  console_.answer = true;  // the UDF is one of BACKUP's findings
  ASSERT_EQ(Backup(), "");
  const auto record = BackupRecord::Read(Record());
  // Both levels are optional, so this must stop the test before the dereference below.
  ASSERT_TRUE(record && record->catalog);
  const DatabaseCatalog& catalog = *record->catalog;
  // Comparing the whole map also proves that no other generator is recorded.
  EXPECT_EQ(catalog.generators, (std::map<std::string, std::int64_t>{{"G_CLIENTES", 41}}));
  ASSERT_EQ(catalog.indices.count("IX_NOME"), 1U);
  EXPECT_EQ(catalog.indices.at("IX_NOME"), (IndexState{"CLIENTES", false}));
  EXPECT_EQ(catalog.indices.size(), 2U);  // and the primary key's, active
  EXPECT_EQ(catalog.udfs,
            (std::map<std::string, UdfDeclaration>{{"F_AUSENTE", {"zelvano_ausente", "fn_ausente"}}}));
  EXPECT_EQ(catalog.procedures, std::vector<std::string>{"P_TOTAL"});
  EXPECT_EQ(catalog.triggers, std::vector<std::string>{"T_CLIENTES"});
  EXPECT_EQ(catalog.views, std::vector<std::string>{"V_CLIENTES"});
  EXPECT_EQ(catalog.characterSet, "UTF8");
  EXPECT_TRUE(
      LoggedStartingWith("............Registrados para o RESTORE: 1 geradores, 2 índices (1 inativos), "
                         "1 UDFs, 1 procedures, 1 triggers, 1 views; conjunto de caracteres UTF8"));

  // A fresh console drops BACKUP's log lines and completed operations, so the checks below can
  // only be met by RESTORE.
  console_ = RecordingConsole();
  EXPECT_EQ(Restore(), "");
  EXPECT_TRUE(LoggedStartingWith("............Geradores e índices conferidos: 1 geradores"));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1U);
}

// The record changed after BACKUP stands for a restore that lost a generator's value or left an
// index inactive: RESTORE fails, names it, and removes the database it made.
TEST_F(CatalogRecordTest, recordedGeneratorOrIndexDiffers_restoreFailsNamingIt) {
  const struct {
    std::string recorded, changed, logged;
  } kCases[] = {
      {"# gerador: G_CLIENTES\t41", "# gerador: G_CLIENTES\t40",
       "Gerador G_CLIENTES: valor 40 no backup, 41 depois do RESTORE"},
      {"# indice: IX_NOME\tCLIENTES\tinativo", "# indice: IX_NOME\tCLIENTES\tativo",
       "Índice IX_NOME da tabela CLIENTES: ativo no backup, inativo depois do RESTORE"},
  };
  WriteUsualSettings();
  console_.answer = true;  // the UDF is one of BACKUP's findings
  ASSERT_EQ(Backup(), "");
  const std::string original = FileBytes(Record());
  for (const auto& each : kCases) {
    SCOPED_TRACE(each.changed);
    // Each case starts from the untouched record. Carrying over the previous edit would make two
    // differences, and the message expected below counts 1.
    std::string text = original;
    // Including the line end makes the match cover the value to its last character: a recorded 410
    // would not pass for 41. The replacement spans only the recorded text, so the line end stays.
    const auto at = text.find(each.recorded + "\r\n");
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, each.recorded.size(), each.changed);
    std::string error;
    ASSERT_TRUE(platform::WriteFileWhole(Record(), text, error)) << error;
    console_ = RecordingConsole();
    const std::string box = Restore();
    EXPECT_NE(box.find("não confere com o do BACKUP em 1 gerador(es) ou índice(s)"), std::string::npos)
        << box;
    EXPECT_TRUE(Logged(each.logged));
    EXPECT_EQ(console_.completed.count(Operation::Restore), 0U);
    EXPECT_FALSE(Exists(Database()));
  }
}

}  // namespace
