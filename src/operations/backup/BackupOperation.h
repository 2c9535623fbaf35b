#pragma once
// BACKUP: the database backed up alone, on the old server, and deleted once its backup and its
// copy are kept. Refused while anyone else is connected, then closed to everyone (read back from
// its header) and its file held by the program, once the server has let go of it, until its
// deletion; the backup is made from the copy of that file, so it holds every commit the database
// got. Back online after any failure. The backup file takes its name, with its record beside it,
// only once the service ended well.

#include <optional>
#include <string>
#include <vector>

#include "download/FileDigest.h"
#include "firebird/FirebirdService.h"
#include "operations/ServiceContext.h"
#include "operations/record/BackupFolder.h"
#include "operations/record/BackupRecord.h"
#include "operations/record/DatabaseCatalog.h"
#include "platform/Files.h"
#include "settings/MigracaoSettings.h"

namespace zelvano::operations {

class BackupOperation {
 public:
  explicit BackupOperation(ServiceContext& context);

  // The whole of a BACKUP click; throws on failure (the window shows the error box).
  void Run(const settings::MigracaoSettings& migracao);

  // The service component, with the settings of its last call.
  firebird::BackupService& Service() { return backup_; }
  const firebird::BackupService& Service() const { return backup_; }

 private:
  // Thrown when the full shutdown did not hold: the connections that hold the database are named.
  struct NotShutDown : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Run but for what a stop on a silent server says.
  void Steps(const settings::MigracaoSettings& migracao);
  // A database found shut down (an interrupted BACKUP leaves it so) is brought online, once the
  // operator agrees; false for "Não".
  bool OnlineBeforeBackup();
  void RefuseWhileOthersConnected();
  // From the single-user shutdown on: closed to everyone, copied, the copy backed up, deleted.
  void BackupWhileShutDown();
  // Raises NotShutDown unless `state`, read from the header, is closed to everyone; `before` and
  // `unchanged` say which step it stops and what that leaves as it was.
  void ConfirmClosedToEveryone(firebird::ShutdownState state, const std::string& before,
                               const std::string& unchanged);
  // Takes the database's file for the copy and the deletion once the server has let go of it,
  // waiting for that, bounded, and saying so in the log; raises when it cannot.
  void TakeDatabaseFile(platform::HeldFile& database);
  void CopyDatabase(platform::HeldFile& database);
  // The copy brought online, its catalog read and logged, backed up while `database`'s copy goes
  // to the disk, and the backup file kept.
  void BackUpCopy(platform::HeldFile& database);
  void BringCopyOnline(firebird::BackupService& copy);
  // Records the backup file's size, SHA-256 (`sha256` followed the service as it wrote the file)
  // and counts beside it, then gives it its name.
  void KeepBackupFile(download::FollowedSha256& sha256);
  void DeleteDatabase(platform::HeldFile& database);
  // The state the held file's own header records, which the server can no longer change.
  firebird::ShutdownState HeldShutdownState(platform::HeldFile& database);
  // After a failed step of the shutdown: the database back online, or the failure's text with why not.
  void BackOnlineAfter(const std::exception& failure);
  // The other connections, one line each, for the end of an error text.
  std::string Holders();

  Console& console_;
  firebird::BackupService backup_;
  BackupFolder files_{""};
  std::string serverVersion_;
  // What is true of the database should the operator end a wait on a silent server now.
  std::string stateIfStopped_;
  // The file BACKUP copies and deletes: the database's, behind a link when DATABASE names one.
  std::string databaseFile_;
  // What the service and the checks found, for the record.
  TableCountReader counts_;
  DatabaseCatalog catalog_;
  // The old server's users other than SYSDBA; nothing when not listed.
  std::optional<std::vector<std::string>> users_;
};

}  // namespace zelvano::operations
