// What Firebird 3.0 will not take as it is, on the real server: found before BACKUP in one
// question, recorded beside the backup, and warned about after RESTORE.
//
// The test server is 3.0 itself, which refuses its reserved words as unquoted names; the sources
// here use those words where 3.0 takes them as words (boolean literals and types), which is
// what the tokenizer sees in a 2.x source that uses them as names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "operations/record/BackupRecord.h"
#include "platform/Files.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const char* const kSchema =
    "create table clientes (id integer primary key, nome varchar(40), ativo boolean);\n"
    "insert into clientes values (1, 'ANA', true);\ncommit;\n"
    "alter table clientes add inativo computed by (coalesce(ativo, false));\n"
    "alter table clientes add constraint ck_ativo check (ativo is not unknown);\n"
    "create view v_ativos as select nome from clientes where ativo is true;\n"
    "create view v_nomes as select nome as \"ROW\" from clientes;\n"
    "set term ^;\n"
    // INSERTING is a 2.x trigger's own context variable, not a name.
    "create trigger t_clientes for clientes before insert or update as begin\n"
    "  if (inserting or new.ativo is false) then new.nome = upper(new.nome); end^\n"
    "create procedure p_flag returns (total integer) as declare variable x boolean = true;\n"
    "begin -- row offset\n  total = 1; /* return */ if ('over' = '') then total = 2; suspend; end^\n"
    "set term ;^\n"
    "declare external function f_ausente integer returns integer by value entry_point 'fn_ausente' "
    "module_name 'zelvano_ausente';\n";

const std::vector<std::string> kSourceFindings = {
    "procedure P_FLAG: BOOLEAN, TRUE",
    "trigger T_CLIENTES: FALSE",
    "view V_ATIVOS: TRUE",
    "coluna calculada CLIENTES.INATIVO: FALSE",
    "restrição CHECK CLIENTES.CK_ATIVO: UNKNOWN",
};

// A user of the server's security database besides SYSDBA for the life of the object.
class ServerUser {
 public:
  ServerUser(const ServerSettings& server, const std::string& folder)
      : server_(server),
        database_(folder + "/USUARIOS.FDB"),
        name_("ZELVANO_USUARIO_" + std::to_string(getpid())) {
    CreateDatabase(server_, database_);
    Isql(server_, database_, "create or alter user " + name_ + " password 'provisoria';\ncommit;\n");
  }
  ~ServerUser() { Drop(); }
  ServerUser(const ServerUser&) = delete;
  ServerUser& operator=(const ServerUser&) = delete;

  void Drop() {
    if (dropped_) return;
    dropped_ = true;
    try {
      Isql(server_, database_, "drop user " + name_ + ";\ncommit;\n");
    } catch (const std::exception& error) {
      ADD_FAILURE() << "user " << name_ << " left on the server: " << error.what();
    }
  }
  const std::string& Name() const { return name_; }

 private:
  ServerSettings server_;
  std::string database_;
  std::string name_;
  bool dropped_ = false;
};

class MigrationFindingsTest : public DatabaseMigrationTest {
 protected:
  MigrationFindingsTest() : DatabaseMigrationTest(kSchema) {}

  std::string FolderOfServer() const { return platform::FromPath(serverFolder_.Path()); }
  long CountLogged(const std::string& start) const {
    return std::count_if(console_.lines.begin(), console_.lines.end(),
                         [&](const std::string& line) { return line.rfind(start, 0) == 0; });
  }
};

}  // namespace

TEST_F(MigrationFindingsTest, beforeBackup_sourcesUdfAndUsersInOneQuestion_naoChangesNothing) {
  ServerUser user(server_, FolderOfServer());
  WriteUsualSettings();

  EXPECT_EQ(Backup(), "");

  ASSERT_EQ(console_.questions.size(), 1u);
  const std::string& question = console_.questions[0];
  for (const auto& finding : kSourceFindings) {
    EXPECT_TRUE(Logged("Palavras reservadas no Firebird 3.0 sem aspas: " + finding)) << finding;
    EXPECT_NE(question.find("\n- " + finding + "\n"), std::string::npos) << finding << "\n" << question;
  }
  // Quoted names, comments, strings and INSERTING in a trigger are no finding.
  EXPECT_EQ(CountLogged("Palavras reservadas no Firebird 3.0 sem aspas: "),
            static_cast<long>(kSourceFindings.size()));
  EXPECT_TRUE(
      LoggedStartingWith("UDF: F_AUSENTE (biblioteca zelvano_ausente); o Firebird 3.0 precisa da "
                         "biblioteca na sua pasta UDF e de UdfAccess"));
  EXPECT_NE(question.find("\n- F_AUSENTE (biblioteca zelvano_ausente)"), std::string::npos) << question;
  EXPECT_NE(question.find("UdfAccess"), std::string::npos) << question;
  EXPECT_TRUE(LoggedStartingWith("Usuário do servidor: " + user.Name() + "; o Firebird 3.0 não o traz"));
  EXPECT_NE(question.find("\n- " + user.Name()), std::string::npos) << question;
  EXPECT_FALSE(LoggedStartingWith("Usuário do servidor: SYSDBA"));
  EXPECT_EQ(console_.lines.back(),
            "............Operação interrompida pelo operador; nada foi alterado..................");
  EXPECT_FALSE(Exists(BackupFile()));
  EXPECT_TRUE(Exists(Database()));
}

TEST_F(MigrationFindingsTest,
       afterRestore_missingUsersUdfLibrariesAndAnOldClientsLogin_warningsInTheSummary) {
  ServerUser user(server_, FolderOfServer());
  WriteUsualSettings();
  console_.answer = true;
  ASSERT_EQ(Backup(), "");
  const auto record = BackupRecord::Read(BackupFile() + ".tabelas");
  ASSERT_TRUE(record && record->users);
  EXPECT_NE(std::find(record->users->begin(), record->users->end(), user.Name()), record->users->end());
  EXPECT_EQ(std::find(record->users->begin(), record->users->end(), "SYSDBA"), record->users->end());

  // The new server lacks the user, as a 3.0 server that did not have the 2.x security database.
  user.Drop();
  console_ = RecordingConsole();
  ASSERT_EQ(Restore(), "");

  // Made for the legacy user manager, the one a 2.x client logs in through.
  const std::string warning =
      "Usuário " + user.Name() +
      " do servidor antigo não existe no novo servidor; crie-o com: CREATE OR ALTER USER " + user.Name() +
      " PASSWORD '…' USING PLUGIN Legacy_UserManager (um cliente Firebird 2.x só entra com usuários do "
      "Legacy_UserManager; sem USING PLUGIN o usuário é criado para o Srp, e o cliente 2.x recebe \"Your "
      "user "
      "name and password are not defined\")";
  EXPECT_TRUE(Logged("Aviso: " + warning));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1u) << "a warning keeps the caption green";
  // Never created with a guessed password.
  EXPECT_EQ(
      Isql(Database(), "select sec$user_name from sec$users where sec$user_name = '" + user.Name() + "';")
          .find(user.Name()),
      std::string::npos);

  // The summary, last before the closing lines, names the warning once more.
  const auto summary = std::find(console_.lines.begin(), console_.lines.end(),
                                 "............Resumo das verificações do RESTORE..................");
  ASSERT_NE(summary, console_.lines.end());
  const std::vector<std::string> block(summary, console_.lines.end() - 5);
  for (const char* passed :
       {"Conferido: banco de dados aberto pelo servidor", "Conferido: contagem de registros (",
        "Conferido: geradores (0) e índices ativos como no BACKUP"}) {
    EXPECT_TRUE(std::any_of(block.begin(), block.end(), [&](const std::string& line) {
      return line.rfind(passed, 0) == 0;
    })) << passed;
  }
  EXPECT_NE(std::find(block.begin(), block.end(), "Aviso: " + warning), block.end());
  EXPECT_EQ(console_.lines.end()[-5], ".........................................................");

  // The test server keeps 3.0's defaults (Srp only, wire encryption required): a 2.x client's
  // login is refused, and the warning says what firebird.conf needs. The restore's own
  // attachments, as a 3.0 client, show that the refusal comes from the legacy settings alone.
  const auto login = std::find_if(block.begin(), block.end(), [](const std::string& line) {
    return line.rfind("Aviso: Um cliente Firebird 2.x não entra no novo servidor como ", 0) == 0;
  });
  ASSERT_NE(login, block.end());
  // What a real 2.x client is told there, not the imitation's words (those follow).
  for (const char* needed : {": o servidor exige criptografia na conexão (WireCrypt = Required)",
                             "\"connection rejected by remote interface\"", "AuthServer = Srp, Legacy_Auth",
                             "UserManager = Srp, Legacy_UserManager", "WireCrypt = Enabled (não Required)",
                             "USING PLUGIN Legacy_UserManager", "Incompatible wire encryption levels"}) {
    EXPECT_NE(login->find(needed), std::string::npos) << needed << "\n" << *login;
  }
  // UdfAccess = None on the test server, and no such library anywhere.
  const auto udf = std::find_if(block.begin(), block.end(), [](const std::string& line) {
    return line.rfind("Aviso: UDF F_AUSENTE: o novo servidor não usa a biblioteca zelvano_ausente (", 0) == 0;
  });
  ASSERT_NE(udf, block.end());
  EXPECT_NE(udf->find("UdfAccess"), std::string::npos) << *udf;
  EXPECT_EQ(block.back(), "3 aviso(s)");
}
