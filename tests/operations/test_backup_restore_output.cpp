// What BACKUP and RESTORE make of the service's output when the output alone says the action
// failed. A real server cannot be made to end a failed action without an error status, so the
// service is answered by the scripted client library, put beside the program where the loader
// looks first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "operations/checks/ServerVersion.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const char* const kScriptVariable = "ZELVANO_FAKE_FBCLIENT_SCRIPT";
// A header page in full shutdown, as the scripted server leaves the database (3.0's layout, in this
// machine's byte order), then the other pages.
const std::string kDatabaseBytes = [] {
  std::string header(64, '\0');
  header[0] = 1;                             // a header page
  header[18] = '\x0C', header[19] = '\x80';  // on-disk structure 12
  header[42] = '\x00', header[43] = '\x10';  // closed to everyone
  return header + "as paginas do banco";
}();
const char* const kVersionLine =
    "............Servidor Firebird: LI-V3.0.0.0 Firebird 3.0 (fake)..................";
// The database is closed to everyone and copied first, and the copy is backed up.
const char* const kCopyLines[] = {
    "............Banco de dados em shutdown monousuário..................",
    "............Banco de dados fechado a todos (shutdown total)..................",
    "............Copiando banco de dados..................",
    "............Arquivo copiado com sucesso.................."};
// The scripted library answers every query with no rows.
const char* const kCatalogLine =
    "............Registrados para o RESTORE: 0 geradores, 0 índices (0 inativos), 0 UDFs, 0 procedures, 0 "
    "triggers, 0 views; conjunto de caracteres NONE..................";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

class ServiceOutputTest : public ::testing::Test, public OperationsFixture {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SCRIPTED_FBCLIENT_PATH, program_.Path() / "libfbclient.so");
    setenv(kScriptVariable, (program_.WithSeparator() + "saida.txt").c_str(), 1);
    programSettings_.user = "SYSDBA";
    programSettings_.password = "segredo";
    programSettings_.firebird3Client = SCRIPTED_FBCLIENT_PATH;  // what RESTORE copies beside the program
    data_.Write("ZARNEK.FDB", kDatabaseBytes);
    program_.Write("migracao.ini", "[MIGRACAO]\r\nHOST=localhost\r\nPORTA=3050\r\nDATABASE=" + Database() +
                                       "\r\nLOCALBACKUP=" + BackupFolder() + "\r\nNOMEBACKUP=ZARNEK.FBK\r\n");
    Restart();
  }
  void TearDown() override {
    unsetenv(kScriptVariable);
    unsetenv("ZELVANO_FAKE_FBCLIENT_VERSION");
  }

  // The lines the service answers with, in order, before its closing empty line.
  void ServiceAnswers(const std::vector<std::string>& lines) const {
    program_.Write("saida.txt", Joined(lines));
  }

  // What RESTORE finds after a BACKUP: the backup file in place, the database path free.
  void AfterBackup() const {
    std::filesystem::create_directory(BackupFolder());
    data_.Write("BACKUP/ZARNEK.FBK", "um backup");
    std::filesystem::remove(Database());
  }

  std::string Database() const { return data_.WithSeparator() + "ZARNEK.FDB"; }
  std::string BackupFolder() const { return data_.WithSeparator() + "BACKUP"; }
  std::string DatabaseCopy() const { return BackupFolder() + "/BDZARNEK.FDB"; }
  std::string ScriptedClient() const { return program_.WithSeparator() + "libfbclient.so"; }

  TempFolder data_;
};

}  // namespace

TEST_F(ServiceOutputTest, scriptedBackupThatCompletes_linesReachTheLogInOrderThenCopyAndDelete) {
  const std::vector<std::string> output = {
      "gbak:readied database " + Database() + " for backup",
      "gbak:creating file " + BackupFolder() + "/ZARNEK.FBK",
      "gbak:starting transaction",
      "gbak:closing file, committing, and finishing. 1024 bytes written",
  };
  ServiceAnswers(output);

  ASSERT_EQ(RunOperation(&ServiceOperations::RunBackup), "");

  std::vector<std::string> expected = {kVersionLine,  kCopyLines[0], kCopyLines[1],
                                       kCopyLines[2], kCopyLines[3], kCatalogLine};
  expected.insert(expected.end(), output.begin(), output.end());
  expected.insert(expected.end(), {".........................................................", "", "", "",
                                   "............Deletando banco de dados..................",
                                   "............Arquivo deletado com sucesso.................."});
  EXPECT_EQ(console_.lines, expected);
  EXPECT_EQ(operations_->Backup().LastCall().clientLibrary, ScriptedClient());
  EXPECT_EQ(operations_->Backup().LastCall().serviceName, "localhost/3050:service_mgr");
  EXPECT_EQ(data_.Read("BACKUP/BDZARNEK.FDB"), kDatabaseBytes);
  EXPECT_FALSE(std::filesystem::exists(Database()));
  EXPECT_EQ(console_.completed.count(Operation::Backup), 1u);
}

// The copy, with no backup of it, goes; the database stays.
TEST_F(ServiceOutputTest, backupOutputSaysNotCompleted_raisesWithItsLinesNoCopyLeftNothingDeleted) {
  const std::vector<std::string> failure = {
      "gbak: ERROR:I/O error during \"write\" operation for file \"" + BackupFolder() + "/ZARNEK.FBK\"",
      "gbak: ERROR:    Error while trying to write to file",
      "gbak: ERROR:    No space left on device",
      "gbak:Exiting before completion due to errors",
  };
  std::vector<std::string> output = {"gbak:readied database " + Database() + " for backup",
                                     "gbak:writing data for table CLIENTES"};
  output.insert(output.end(), failure.begin(), failure.end());
  ServiceAnswers(output);

  EXPECT_EQ(RunOperation(&ServiceOperations::RunBackup), Joined(failure));

  output.insert(output.begin(),
                {kVersionLine, kCopyLines[0], kCopyLines[1], kCopyLines[2], kCopyLines[3], kCatalogLine});
  EXPECT_EQ(console_.lines, output);
  EXPECT_EQ(operations_->Backup().LastCall().clientLibrary, ScriptedClient());
  EXPECT_FALSE(std::filesystem::exists(DatabaseCopy()));
  EXPECT_EQ(data_.Read("ZARNEK.FDB"), kDatabaseBytes);
  EXPECT_TRUE(console_.completed.empty());
}

TEST_F(ServiceOutputTest, restoreOutputSaysDatabaseNotOnline_raisesWithItsLinesNoClosingLines) {
  const std::vector<std::string> failure = {
      "gbak:cannot commit index IDX_CLIENTES_CIDADE",
      "gbak: ERROR:attempt to store duplicate value (visible to active transactions) in unique index "
      "\"IDX_CLIENTES_CIDADE\"",
      "gbak: ERROR:    Problematic key value is (\"CIDADE\" = 'SÃO PAULO')",
      "gbak:Database is not online due to failure to activate one or more indices.",
  };
  std::vector<std::string> output = {"gbak:opened file " + BackupFolder() + "/ZARNEK.FBK",
                                     "gbak:creating indexes"};
  output.insert(output.end(), failure.begin(), failure.end());
  output.push_back("gbak:Run gfix -online to bring database online without active indices.");
  ServiceAnswers(output);
  AfterBackup();
  console_.lines = {"linha do backup"};

  EXPECT_EQ(RunOperation(&ServiceOperations::RunRestore), Joined(failure));

  EXPECT_EQ(console_.clears, 1);
  // A backup file without BACKUP's record cannot be proven, and the log says so.
  output.insert(output.begin(),
                {kVersionLine, "............Não conferido no arquivo de backup: tamanho e SHA-256 (" +
                                   BackupFolder() + "/ZARNEK.FBK.tabelas não encontrado).................."});
  EXPECT_EQ(console_.lines, output);  // no copy error, no closing lines
  EXPECT_EQ(operations_->Restore().LastCall().clientLibrary, ScriptedClient());
  EXPECT_TRUE(console_.completed.empty());
}

TEST_F(ServiceOutputTest, restoreIntoAServerOlderThanThree_refusedNamingItsVersionNothingRestored) {
  // Only a 3.0 server runs here; the scripted library answers as a 2.5 server would.
  const std::string old = "WI-V2.5.9.27139 Firebird 2.5";
  setenv("ZELVANO_FAKE_FBCLIENT_VERSION", old.c_str(), 1);
  ServiceAnswers({"gbak:opened file " + BackupFolder() + "/ZARNEK.FBK"});
  AfterBackup();

  EXPECT_EQ(RunOperation(&ServiceOperations::RunRestore), RestoreServerRefusal(old).Why());

  EXPECT_EQ(console_.lines,
            std::vector<std::string>{"............Servidor Firebird: " + old + ".................."});
  EXPECT_FALSE(std::filesystem::exists(Database()));
  EXPECT_TRUE(console_.completed.empty());
}
