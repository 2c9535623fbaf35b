// RESTORE gives the new server each trigger's and view's own source in a transaction it rolls
// back; a procedure's header is rebuilt from its parameters. 3.0 refuses direct changes to its system tables,
// so a source that no longer compiles is made by changing the source text inside the backup file (same
// length; the compiled form keeps its upper-case names, so it restores and works as before).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>

#include "firebird/ClientLibraryLoader.h"
#include "operations/checks/CompileTrial.h"
#include "operations/record/BackupRecord.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const char* const kSchema =
    "create table clientes (id integer primary key, nome varchar(40));\n"
    "insert into clientes values (1, 'ANA');\ninsert into clientes values (2, 'JOÃO');\ncommit;\n"
    "create view v_clientes (codigo, nome) as select id, nome from clientes where id > 0;\n"
    "create domain d_valor as numeric(15, 2);\n"
    "set term ^;\n"
    // Every kind of parameter a 2.x database brings, so that the rebuilt header is the one written.
    "create procedure p_cliente (codigo integer not null, taxa decimal(9, 3), grande bigint, "
    "real_ double precision, sigla char(3) character set win1252 collate win_ptbr, texto blob sub_type text, "
    "quando date, hora time, momento timestamp, ativo boolean, valor d_valor, tipo type of d_valor, "
    "atual type of column clientes.nome, pequeno smallint, f float, fator numeric(15, 2) = 1, "
    "nota varchar(20) character set none default 'x') returns (nome varchar(40), total numeric(18, 4)) as "
    "begin select nome from clientes where id = :codigo into :nome; total = fator; suspend; end^\n"
    "create procedure p_nada as begin exit; end^\n"
    "create trigger t_clientes for clientes before insert as begin new.nome = upper(new.nome); end^\n"
    "set term ;^\n";

const std::map<std::string, std::string> kHeaders = {
    {"P_CLIENTE",
     "(\"CODIGO\" INTEGER NOT NULL, \"TAXA\" DECIMAL(9, 3), \"GRANDE\" BIGINT, \"REAL_\" DOUBLE PRECISION, "
     "\"SIGLA\" CHAR(3) CHARACTER SET WIN1252 COLLATE WIN_PTBR, \"TEXTO\" BLOB SUB_TYPE 1 SEGMENT SIZE 80 "
     "CHARACTER SET UTF8, \"QUANDO\" DATE, \"HORA\" TIME, \"MOMENTO\" TIMESTAMP, \"ATIVO\" BOOLEAN, "
     "\"VALOR\" \"D_VALOR\", \"TIPO\" TYPE OF \"D_VALOR\", \"ATUAL\" TYPE OF COLUMN \"CLIENTES\".\"NOME\", "
     "\"PEQUENO\" SMALLINT, \"F\" FLOAT, \"FATOR\" NUMERIC(15, 2) = 1, \"NOTA\" VARCHAR(20) CHARACTER SET "
     "NONE default 'x') RETURNS (\"NOME\" VARCHAR(40) CHARACTER SET UTF8, \"TOTAL\" NUMERIC(18, 4))"},
    {"P_NADA", ""},
};

// Source texts in the backup file and what the test puts in their place.
const struct {
  const char* original;
  const char* changed;
  const char* warning;
} kBrokenSources[] = {
    {"upper(new.nome)", "upper(new.zzzz)",
     "O novo servidor não compila o código-fonte do trigger T_CLIENTES ("},
    {"select id, nome from", "select id, zzzz from",
     "O novo servidor não compila o código-fonte da view V_CLIENTES ("},
    {"into :nome;", "into :zzzz;", "O novo servidor não compila o código-fonte da procedure P_CLIENTE ("},
};

class CompileTrialTest : public DatabaseMigrationTest {
 protected:
  CompileTrialTest() : DatabaseMigrationTest(kSchema) {}

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string SummaryLine(const std::string& start) const {
    const auto line = std::find_if(console_.lines.begin(), console_.lines.end(),
                                   [&](const std::string& each) { return each.rfind(start, 0) == 0; });
    return line == console_.lines.end() ? std::string() : *line;
  }
  // The trigger still makes names upper-case and the view still reads the table.
  void ExpectObjectsWork() const {
    const auto answer = Isql(Database(),
                             "insert into clientes values (3, 'bia');\nset list on;\n"
                             "select nome from v_clientes where codigo = 3;\n"
                             "select nome as do_p from p_cliente(3, null, null, null, null, null, null, "
                             "null, null, null, null, null, null, null, null);\nrollback;\n");
    EXPECT_NE(answer.find("NOME                            BIA"), std::string::npos) << answer;
    EXPECT_NE(answer.find("DO_P                            BIA"), std::string::npos) << answer;
  }
};

}  // namespace

TEST_F(CompileTrialTest, procedureHeaders_rebuiltAsWritten) {
  firebird::ClientLibraryLoader loader(program_.WithSeparator());
  firebird::DatabaseAttachment attachment(loader.Current(), Remote(server_, Database()), server_.user,
                                          server_.password);
  EXPECT_EQ(ProcedureHeaders(attachment), kHeaders);
}

TEST_F(CompileTrialTest, sourcesThatCompile_noWarning_sourcesThatDoNot_eachNamedObjectsUnchanged) {
  BackUpForRestore();
  ASSERT_EQ(Restore(), "");
  EXPECT_FALSE(LoggedStartingWith("Aviso: O novo servidor não compila"));
  EXPECT_EQ(
      SummaryLine("Conferido: código-fonte"),
      "Conferido: código-fonte de procedures, triggers e views tentado no novo servidor (4 objeto(s), 0 "
      "recusado(s))");
  ExpectObjectsWork();

  // Again, with both sources changed inside the backup file; the record loses the file's size and
  // SHA-256, which no longer hold.
  BackUpForRestore();
  std::string backup = FileBytes(BackupFile());
  for (const auto& each : kBrokenSources) {
    const auto at = backup.find(each.original);
    ASSERT_NE(at, std::string::npos) << each.original;
    ASSERT_EQ(backup.find(each.original, at + 1), std::string::npos) << each.original;
    backup.replace(at, std::string(each.original).size(), each.changed);
  }
  Write(BackupFile(), backup);
  auto record = BackupRecord::Read(BackupFile() + ".tabelas");
  ASSERT_TRUE(record);
  record->size.reset();
  record->sha256.clear();
  Write(BackupFile() + ".tabelas", record->Text());

  console_.answer = true;  // restore a backup file its record cannot prove
  ASSERT_EQ(Restore(), "");
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1U) << "a warning keeps the caption green";
  for (const auto& each : kBrokenSources) {
    const std::string line = SummaryLine(std::string("Aviso: ") + each.warning);
    EXPECT_NE(line.find("Column unknown"), std::string::npos) << each.warning << "\n" << line;
    EXPECT_EQ(std::count(console_.lines.begin(), console_.lines.end(), line), 2) << "logged and summed up";
  }
  EXPECT_EQ(
      SummaryLine("Conferido: código-fonte"),
      "Conferido: código-fonte de procedures, triggers e views tentado no novo servidor (4 objeto(s), 3 "
      "recusado(s))");
  // The check altered nothing: the sources are still the backup's, the objects work as restored.
  const auto sources =
      Isql(Database(),
           "set list on;\nselect rdb$trigger_source from rdb$triggers where rdb$trigger_name = "
           "'T_CLIENTES';\nselect rdb$view_source from rdb$relations where "
           "rdb$relation_name = 'V_CLIENTES';\nselect rdb$procedure_source from rdb$procedures "
           "where rdb$procedure_name = 'P_CLIENTE';\n");
  for (const auto& each : kBrokenSources) EXPECT_NE(sources.find(each.changed), std::string::npos) << sources;
  ExpectObjectsWork();
}

// A 2.x database in dialect 1, whose sources take "..." as strings: read in dialect 3 they would
// name columns that do not exist.
class DialectOneCompileTrialTest : public DatabaseMigrationTest {};

TEST_F(DialectOneCompileTrialTest, sourcesReadInTheDatabasesDialect) {
  const auto dialect =
      RunWithCredentials(server_, {"gfix", "-sql_dialect", "1", Remote(server_, Database())});
  ASSERT_EQ(dialect.exitCode, 0) << dialect.output;
  Isql(Database(),
       "set sql dialect 1;\nset term ^;\ncreate trigger t_vazio for clientes before update as begin "
       "if (new.nome = \"\") then new.nome = \"SEM NOME\"; end^\nset term ;^\ncommit;\n");
  BackUpForRestore();
  ASSERT_EQ(Restore(), "");

  EXPECT_FALSE(LoggedStartingWith("Aviso: O novo servidor não compila"));
  EXPECT_TRUE(
      Logged("Conferido: código-fonte de procedures, triggers e views tentado no novo servidor (1 "
             "objeto(s), 0 recusado(s))"));
}

// What each refusal becomes: a way through a table the server read is no refusal, an object's own
// message goes before that of what it uses, a source refused on its own is a source warning.
TEST(RefusalWarningsTest, eachObjectOnceWithItsWayAndTheServersMessage) {
  const DatabaseObject udf{"UDF", "F"};
  const DatabaseObject unreadable{"tabela", "T"};
  const DatabaseObject read{"tabela", "R"};
  const std::map<DatabaseObject, std::vector<DatabaseObject>> dependents = {
      {unreadable, {udf}}, {{"view", "V"}, {unreadable, udf}}, {{"procedure", "P"}, {udf}},
      {read, {udf}},       {{"view", "W"}, {read, udf}},       {{"trigger", "G"}, {read, udf}},
  };
  CompileTrial recompiled;
  recompiled.refusals = {{{"view", "V"}, "da V"}, {{"view", "W"}, "Column unknown"}};
  std::vector<std::string> refused;
  const auto warnings = RefusalWarnings({{"T", "da T"}}, dependents, {{udf, "da F"}, {unreadable, "da T"}},
                                        recompiled, refused);
  EXPECT_EQ(
      warnings,
      (std::vector<std::string>{
          "O novo servidor não lê a tabela T, que usa a UDF F (da T): os registros foram restaurados, mas "
          "nada que use a tabela funciona nele",
          "O novo servidor recusa a procedure P, que usa a UDF F (da F)",
          "O novo servidor recusa a view V, que usa a tabela T, que usa a UDF F (da V)",
          "O novo servidor não compila o código-fonte da view W (Column unknown); um ALTER deste código "
          "falhará: corrija-o antes de alterar o objeto",
      }));
  EXPECT_EQ(refused, (std::vector<std::string>{"tabela T", "procedure P", "view V"}));
}
