/*
 * Gives each migration test a program folder of its own and connects it to the test server. SetUp
 * copies the server's login into the program settings, then Restart builds the settings object and
 * the operations over that folder. Tests write migracao.ini through the two Write methods and
 * inspect the results with the file helpers.
 */
#include "firebird/MigrationFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zelvano::test {

namespace {

class IgnoredAviso : public Aviso {
 public:
  void MsgWarning(const std::string& texto) override { ADD_FAILURE() << "settings warning: " << texto; }
};

}  // namespace

void MigrationTest::SetUp() {
  FirebirdTest::SetUp();
  // Returning from the base SetUp does not stop this one, so a skip or failure there is checked
  // here.
  if (IsSkipped() || HasFailure()) return;
  programa_.Usuario = server_.user;
  programa_.Senha = server_.password;
  programa_.FbClient3 = SystemClientLibrary();
  Restart();
}

void MigrationTest::Restart() {
  // Only these two objects are replaced; the folder, login settings and recorded console output
  // carry over.
  migra_ = std::make_unique<TMigracao>(std::make_unique<IgnoredAviso>(), program_.withSeparator());
  operations_ = std::make_unique<ServiceOperations>(console_, programa_, program_.withSeparator());
}

void MigrationTest::WriteSettings(const std::string& host, const std::string& porta,
                                  const std::string& database, const std::string& localbackup,
                                  const std::string& nomebackup) const {
  program_.write("migracao.ini", "[MIGRACAO]\r\nHOST=" + host + "\r\nPORTA=" + porta +
                                     "\r\nDATABASE=" + database + "\r\nLOCALBACKUP=" + localbackup +
                                     "\r\nNOMEBACKUP=" + nomebackup + "\r\n");
}

void MigrationTest::WriteUsualSettings(const std::string& host) const {
  WriteSettings(host, std::to_string(server_.port), Database(), BackupFolder(), "ZARNEK.FBK");
}

std::string MigrationTest::FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool MigrationTest::Exists(const std::string& path) {
  std::error_code error;
  // The error_code overload answers false instead of throwing when the path cannot be examined.
  return std::filesystem::exists(path, error);
}

}  // namespace zelvano::test
