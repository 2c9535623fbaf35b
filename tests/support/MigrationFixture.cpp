/*
 * Prepares what a migration test works on: a program folder with its settings, the BACKUP and
 * RESTORE operations, and a database on a live server. Restart builds the settings object and the
 * operations anew, and RunOperation turns a raised error into text the test can compare. The SetUp
 * methods run from base to derived, and each stops if the one before skipped or failed, because
 * GoogleTest's skip leaves only the function it happened in. In the 2.5 tests `old_` is the source
 * server and `server_` the destination.
 */
#include "support/MigrationFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/RaisedError.h"

namespace zelvano::test {

namespace {

class IgnoredAviso : public settings::Aviso {
 public:
  // A warning from the settings object fails the test but lets it run on.
  void MsgWarning(const std::string& contents) override { ADD_FAILURE() << "settings warning: " << contents; }
};

}  // namespace

void OperationsFixture::Restart() {
  // `console_` is not replaced, so lines logged before a restart can still be checked after it.
  migra_ = std::make_unique<settings::TMigracao>(std::make_unique<IgnoredAviso>(), program_.WithSeparator());
  operations_ = std::make_unique<operations::ServiceOperations>(console_, programSettings_,
                                                                program_.WithSeparator(), limits_);
}

std::string OperationsFixture::RunOperation(
    void (operations::ServiceOperations::*operation)(const settings::MigracaoSettings&)) {
  // The settings are read inside the lambda, so an error in reading them is returned as text like
  // one from the operation.
  return RaisedError([&] { (operations_.get()->*operation)(settings::ReadMigracaoSettings(*migra_)); });
}

bool OperationsFixture::Logged(const std::string& line) const {
  return std::find(console_.lines.begin(), console_.lines.end(), line) != console_.lines.end();
}

bool OperationsFixture::LoggedStartingWith(const std::string& start) const {
  return std::any_of(console_.lines.begin(), console_.lines.end(),
                     [&](const std::string& line) { return line.rfind(start, 0) == 0; });
}

void MigrationTest::SetUp() {
  FirebirdTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  programSettings_.user = server_.user;
  programSettings_.password = server_.password;
  programSettings_.firebird3Client = SystemClientLibrary();
  Restart();
}

void MigrationTest::WriteSettings(const std::string& host, const std::string& port,
                                  const std::string& database, const std::string& localbackup,
                                  const std::string& backupName) const {
  program_.Write("migracao.ini", "[MIGRACAO]\r\nHOST=" + host + "\r\nPORTA=" + port +
                                     "\r\nDATABASE=" + database + "\r\nLOCALBACKUP=" + localbackup +
                                     "\r\nNOMEBACKUP=" + backupName + "\r\n");
}

void MigrationTest::WriteUsualSettings(const std::string& host) const {
  WriteSettings(host, std::to_string(server_.port), Database(), BackupFolder(), "ZARNEK.FBK");
}

std::string MigrationTest::FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Copies the raw bytes, with no whitespace skipped. A file that cannot be opened gives an empty
  // string, like an empty file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool MigrationTest::Exists(const std::string& path) {
  std::error_code error;
  // With the error code, a path that cannot be examined counts as absent and does not throw.
  return std::filesystem::exists(path, error);
}

void DatabaseMigrationTest::SetUp() {
  MigrationTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  CreateDatabase(Database(), schema_);
}

void DatabaseMigrationTest::BackUpForRestore() {
  WriteUsualSettings();
  ASSERT_EQ(Backup(), "");
  std::string logged;
  for (const auto& line : console_.lines) logged += line + "\n";
  // RESTORE needs the database path free, so a BACKUP that left the file there stops here and
  // shows its log.
  ASSERT_FALSE(Exists(Database())) << "BACKUP logged:\n" << logged;
  console_ = RecordingConsole();
}

void DatabaseMigrationTest::ExpectDatabaseOnline() const {
  // List mode prints each column on its own line, the name padded before the value, and the checks
  // rely on that spacing. Shutdown mode 0 means online.
  const auto answer = Isql(Database(),
                           "set list on;\nselect mon$shutdown_mode as modo, (select count(*) from clientes) "
                           "as linhas from mon$database;");
  EXPECT_NE(answer.find("MODO                            0"), std::string::npos) << answer;
  EXPECT_NE(answer.find("LINHAS                          2"), std::string::npos) << answer;
}

void OldServerMigrationTest::SetUp() {
  MigrationTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  std::string whyNot;
  const auto old = FindOldTestServer(whyNot);
  if (!ServerOrSkip(old, whyNot)) return;
  // This fills `old_`, possibly with another server than the shared one, so it must come before
  // the database is created there.
  UseOldServer(*old);
  test::CreateDatabase(old_, Database(), schema_, options_);
}

void OldServerMigrationTest::WriteOldServerSettings(const std::string& host) {
  WriteSettings(host, std::to_string(old_.port), Database(), BackupFolder(), "ZARNEK.FBK");
  // The credentials must be in place before Restart, which builds the operations from them.
  programSettings_.user = old_.user;
  programSettings_.password = old_.password;
  Restart();
}

void OldServerMigrationTest::WriteNewServerSettings(const std::string& host) {
  WriteSettings(host, std::to_string(server_.port), Database(), BackupFolder(), "ZARNEK.FBK");
  programSettings_.user = server_.user;
  programSettings_.password = server_.password;
  Restart();
}

void OwnOldServerMigrationTest::UseOldServer(const ServerSettings& shared) {
  // `own_` keeps the server object for the whole test, while `old_` holds only its settings.
  own_ = std::make_unique<OwnOldServer>(shared);
  old_ = own_->Settings();
}

}  // namespace zelvano::test
