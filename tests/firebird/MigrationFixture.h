#pragma once
// A program folder with its migracao.ini, the settings object and the BACKUP/RESTORE
// operations reporting to a recording console, against the test server.

#include <memory>
#include <string>

#include "firebird/FirebirdTestServer.h"
#include "operations/ServiceOperations.h"
#include "platform/Platform.h"
#include "support/RecordingConsole.h"

namespace zelvano::test {

class MigrationTest : public FirebirdTest {
 protected:
  void SetUp() override;

  // Writes migracao.ini with the five settings (as the dialog would).
  void WriteSettings(const std::string& host, const std::string& porta, const std::string& database,
                     const std::string& localbackup, const std::string& nomebackup) const;
  // The usual settings: the server over TCP/IP, the test database, a backup folder not yet made.
  void WriteUsualSettings(const std::string& host = "localhost") const;
  // A new operations object, as if the program had been started again.
  void Restart();

  std::string Database() const { return platform::FromPath(serverFolder_.path() / "ZARNEK.FDB"); }
  std::string BackupFolder() const { return platform::FromPath(serverFolder_.path() / "BACKUP"); }
  std::string BackupFile() const { return BackupFolder() + "/ZARNEK.FBK"; }
  std::string DatabaseCopy() const { return BackupFolder() + "/BDZARNEK.FDB"; }

 public:
  static std::string FileBytes(const std::string& path);

 protected:
  static bool Exists(const std::string& path);

  TempFolder program_;
  ProgramSettings programa_;
  RecordingConsole console_;
  std::unique_ptr<TMigracao> migra_;
  std::unique_ptr<ServiceOperations> operations_;
};

}  // namespace zelvano::test
