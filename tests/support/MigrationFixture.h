#pragma once
// A program folder with its migracao.ini, the settings object and the BACKUP/RESTORE
// operations reporting to a recording console, against the test server.

#include <memory>
#include <string>

#include "operations/ServiceOperations.h"
#include "platform/Files.h"
#include "support/FirebirdTestServer.h"
#include "support/OwnOldServer.h"
#include "support/RecordingConsole.h"

namespace zelvano::test {

// The settings object and the operations of a program in `program_`, and what they report.
class OperationsFixture {
 protected:
  // A new operations object, as if the program had been started again.
  void Restart();

  // Runs `operation`; returns the error box's text, empty when it ended normally.
  std::string RunOperation(
      void (operations::ServiceOperations::*operation)(const settings::MigracaoSettings&));
  std::string Backup() { return RunOperation(&operations::ServiceOperations::RunBackup); }
  std::string Restore() { return RunOperation(&operations::ServiceOperations::RunRestore); }

  bool Logged(const std::string& line) const;
  bool LoggedStartingWith(const std::string& start) const;

  TempFolder program_;
  settings::ProgramSettings programSettings_;
  RecordingConsole console_;
  firebird::WaitLimits limits_;  // what Restart gives the operations
  std::unique_ptr<settings::TMigracao> migra_;
  std::unique_ptr<operations::ServiceOperations> operations_;
};

class MigrationTest : public FirebirdTest, public OperationsFixture {
 protected:
  void SetUp() override;

  // Writes migracao.ini with the five settings (as the dialog would).
  void WriteSettings(const std::string& host, const std::string& port, const std::string& database,
                     const std::string& localbackup, const std::string& backupName) const;
  // The usual settings: the server over TCP/IP, the test database, a backup folder not yet made.
  void WriteUsualSettings(const std::string& host = "localhost") const;

  std::string Database() const { return platform::FromPath(serverFolder_.Path() / "ZARNEK.FDB"); }
  std::string BackupFolder() const { return platform::FromPath(serverFolder_.Path() / "BACKUP"); }
  std::string BackupFile() const { return BackupFolder() + "/ZARNEK.FBK"; }
  std::string DatabaseCopy() const { return BackupFolder() + "/BDZARNEK.FDB"; }

 public:
  static std::string FileBytes(const std::string& path);

 protected:
  static bool Exists(const std::string& path);
};

// Two rows in clientes, the database most tests start from.
inline const char* const kClientes =
    "create table clientes (id integer primary key, nome varchar(40));\n"
    "insert into clientes values (1, 'ANA');\ninsert into clientes values (2, 'JOÃO');\n";

// The test database made in SetUp by `schema`.
class DatabaseMigrationTest : public MigrationTest {
 protected:
  explicit DatabaseMigrationTest(std::string schema = kClientes) : schema_(std::move(schema)) {}
  void SetUp() override;

  // Runs BACKUP with the usual settings and forgets what it logged: the backup file is in place
  // and the database path is free, as RESTORE finds them.
  void BackUpForRestore();
  // The database is online (not shut down) and holds the two rows of kClientes.
  void ExpectDatabaseOnline() const;

 private:
  std::string schema_;
};

// BACKUP from the real Firebird 2.5 server, RESTORE onto the 3.0 server: the database is made
// by 2.5's own isql from `schema` (options as CREATE DATABASE takes them).
class OldServerMigrationTest : public MigrationTest {
 protected:
  explicit OldServerMigrationTest(std::string schema = kClientes,
                                  std::string options = "default character set UTF8")
      : schema_(std::move(schema)), options_(std::move(options)) {}
  void SetUp() override;

  // The settings BACKUP finds: `host`, the 2.5 server's port and administrator; the program
  // starts again with them.
  void WriteOldServerSettings(const std::string& host = "localhost");
  // The settings RESTORE finds once 3.0 is in place: the 3.0 server's port and administrator.
  void WriteNewServerSettings(const std::string& host = "localhost");
  std::string OldIsql(const std::string& sql) const { return test::Isql(old_, Database(), sql); }

  // The server BACKUP reads from, given the shared one: the shared one itself.
  virtual void UseOldServer(const ServerSettings& shared) { old_ = shared; }

  ServerSettings old_;

 private:
  std::string schema_;
  std::string options_;
};

// The same on a 2.5 server of the test's own (OwnOldServer), for what must not reach the shared
// one: a stopped server, a service whose client is killed (which has made the 2.5 server end
// abnormally). `old_` is the own server.
class OwnOldServerMigrationTest : public OldServerMigrationTest {
 protected:
  using OldServerMigrationTest::OldServerMigrationTest;
  void UseOldServer(const ServerSettings& shared) override;

  std::unique_ptr<OwnOldServer> own_;
};

}  // namespace zelvano::test
