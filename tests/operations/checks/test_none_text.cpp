// Text in character set NONE with bytes above 127, sampled before BACKUP on the real server.
// "JOÃO" in Latin-1 is 4A 4F C3 4F.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "operations/checks/NoneText.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// The database's own character set is UTF8: a column without one of its own is UTF8 too.
const char* const kSchema =
    "create table clientes (id integer primary key, nome varchar(40) character set none, "
    "sigla char(5) character set none, cidade varchar(40), obs blob sub_type text character set none, "
    "foto blob sub_type binary);\n"
    "insert into clientes values (1, 'ANA', 'SP', 'SÃO PAULO', 'sem acento', x'C3');\n"
    "insert into clientes values (2, x'4A4FC34F', 'RJ', 'NITERÓI', null, null);\n"
    "create table notas (pedido integer not null, linha integer not null, texto char(10) character set none, "
    "primary key (pedido, linha));\n"
    "insert into notas values (7, 1, 'ok');\ninsert into notas values (7, 2, x'4A4FC34F');\n"
    "create table avulsos (texto blob sub_type text character set none);\n"
    "insert into avulsos values ('nada');\ninsert into avulsos values (x'4A4FC34F');\n";

// Hands kSchema to the fixture. Most tests call the column scan directly through Sample; the last
// goes through BACKUP and looks at what the operator is asked.
class NoneTextTest : public DatabaseMigrationTest {
 protected:
  NoneTextTest() : DatabaseMigrationTest(kSchema) {}

  // Scans over an attachment of its own, so it sees only what earlier scripts committed. The limit
  // is the time the whole scan may take, and both locals live until the result is built.
  NoneTextSample Sample(std::chrono::milliseconds limit) {
    firebird::ClientLibraryLoader loader(program_.WithSeparator());
    firebird::DatabaseAttachment attachment(loader.Current(), Remote(server_, Database()), server_.user,
                                            server_.password);
    return NoneTextColumns(attachment, limit);
  }
};

}  // namespace

TEST_F(NoneTextTest, latinOneBytesListedWithARowKey_asciiAndUtf8ColumnsNot) {
  const auto sample = Sample(std::chrono::seconds(3));
  // Columns in NONE: avulsos.texto, clientes.nome, sigla, obs, notas.texto.
  EXPECT_EQ(sample.total, 5);
  EXPECT_EQ(sample.sampled, 5);
  // Of the five, sigla and obs hold only ASCII or null and drop out. cidade has accents but is
  // UTF8, and foto is binary, so neither was counted in the total at all.
  ASSERT_EQ(sample.columns.size(), 3u);
  EXPECT_EQ(sample.columns[0].rfind("AVULSOS.TEXTO (exemplo: RDB$DB_KEY = 0x", 0), 0u) << sample.columns[0];
  // avulsos has no primary key, so the row is named by its RDB$DB_KEY: 8 bytes, written as 16 hex
  // digits. The value depends on where the server stored the row, so only its length is checked.
  EXPECT_EQ(sample.columns[0].size(), std::string("AVULSOS.TEXTO (exemplo: RDB$DB_KEY = 0x)").size() + 16);
  EXPECT_EQ(sample.columns[1], "CLIENTES.NOME (exemplo: ID = 2)");
  // A key of two columns is given whole, since PEDIDO = 7 alone would also fit the plain ASCII row
  // with LINHA = 1.
  EXPECT_EQ(sample.columns[2], "NOTAS.TEXTO (exemplo: PEDIDO = 7, LINHA = 2)");
}

// Accents that start deep in a table are found: the sample reads the whole table while the time lasts.
TEST_F(NoneTextTest, accentsOnlyAfterManyRows_found) {
  // 6000 ASCII rows come before the one with byte C3, so a scan that stopped after the first few
  // thousand would miss it. The commit is needed because Sample reads through another attachment.
  Isql(Database(),
       "create table historico (id integer primary key, texto varchar(20) character set none);\n"
       "set term ^;\nexecute block as declare i integer = 1; begin while (i <= 6000) do begin "
       "insert into historico values (:i, 'linha sem acento'); i = i + 1; end end^\nset term ;^\n"
       "insert into historico values (6001, x'4A4FC34F');\ncommit;\n");
  const auto sample = Sample(std::chrono::seconds(3));
  // Tells the two failures apart: if this fails, time ran out before every column was read; if
  // only the next check fails, the accent was missed.
  EXPECT_EQ(sample.sampled, sample.total);
  EXPECT_NE(std::find(sample.columns.begin(), sample.columns.end(), "HISTORICO.TEXTO (exemplo: ID = 6001)"),
            sample.columns.end());
}

TEST_F(NoneTextTest, timeUsedUp_columnsLeftUnread) {
  // With no time at all the columns are still counted but none is read, so total against sampled
  // shows that an empty list here proves nothing about the text.
  const auto sample = Sample(std::chrono::milliseconds(0));
  EXPECT_EQ(sample.total, 5);
  EXPECT_EQ(sample.sampled, 0);
  EXPECT_TRUE(sample.columns.empty());
}

TEST_F(NoneTextTest, beforeBackup_inTheOneQuestion_naoChangesNothing) {
  WriteUsualSettings();
  // A declined question is no error: Backup returns an empty string although nothing was backed
  // up, so the file checks at the end are what show that it stopped.
  EXPECT_EQ(Backup(), "");
  ASSERT_EQ(console_.questions.size(), 1u);
  const std::string& question = console_.questions[0];
  EXPECT_NE(question.find("sem conjunto de caracteres (NONE)"), std::string::npos) << question;
  EXPECT_NE(question.find("\n- CLIENTES.NOME (exemplo: ID = 2)\n"), std::string::npos) << question;
  EXPECT_TRUE(
      Logged("Texto com bytes acima de 127 em coluna sem conjunto de caracteres (NONE): CLIENTES.NOME "
             "(exemplo: ID = 2)"));
  EXPECT_FALSE(LoggedStartingWith("............Texto em NONE conferido em"));
  EXPECT_FALSE(Exists(BackupFile()));
  EXPECT_TRUE(Exists(Database()));
}
