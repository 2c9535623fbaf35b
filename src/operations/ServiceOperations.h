#pragma once
// BACKUP and RESTORE: the two operations that run a Firebird service, on the five settings read
// when the button was pressed.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "operations/Console.h"
#include "operations/restore/PendingConditions.h"
#include "operations/restore/RestoreRefusal.h"
#include "operations/checks/RestoreWarnings.h"
#include "operations/record/BackupRecord.h"
#include "platform/Files.h"
#include "settings/MigracaoSettings.h"
#include "settings/ProgramSettings.h"

namespace zelvano {

class FollowedSha256;

class ServiceOperations {
 public:
  // `limits`: how long a silent server is waited on before the log says so and a stop request
  // ends the wait.
  ServiceOperations(Console& console, ProgramSettings settings, std::string programFolder,
                    firebird::WaitLimits limits = {});

  // From any thread: the operator wants the operation to end. A wait on a server that has been
  // silent past the limit ends at once, then or later, with the database's state said in the
  // error; a server that answers is waited for to the operation's end.
  void RequestStop() { wait_->RequestStop(); }
  // That limit, in seconds, as the operations have it unless told otherwise.
  static long long SilenceLimitSeconds() { return firebird::WaitLimits{}.silence.count(); }

  // Chooses the protocol of both services from the settings' HOST: the local protocol for
  // "LOCALHOST" exactly, TCP/IP for any other spelling.
  void CarregaVariaveis(const MigracaoSettings& migracao);
  // The whole of a BACKUP click; throws on failure (the window shows the error box). Before the
  // service: the server's version, a shutdown left by an interrupted BACKUP, room and reserved
  // names, where the operator may stop. The database is backed up alone: refused while anyone
  // else is connected, then closed to everyone (read back from its header) and its file held by
  // the program, once the server has let go of it, until its deletion; the backup is made from
  // the copy of that file, so it holds every commit the database got. Back online after any
  // failure. The backup file takes its name, with its record beside it, only once the service
  // ended well.
  void RunBackup(const MigracaoSettings& migracao);
  // The whole of a RESTORE click; throws on failure. Refused before the service for a server
  // older than 3.0, a missing backup file or a database already at the target (unless an
  // earlier click restored it without the validity conditions: then it puts them back).
  // Complete only when the restored database is whole, its records per table are the backup's
  // and its validity conditions hold; a database it made and could not complete is removed.
  void RunRestore(const MigracaoSettings& migracao);

  // The two service components, with the settings of their last call.
  const firebird::BackupService& Backup() const { return backup_; }
  const firebird::RestoreService& Restore() const { return restore_; }

 private:
  // What the current service action has said so far, besides the log lines.
  struct ServiceOutput {
    TableCountReader counts;
    bool databaseCreated = false;  // the restore said it created the database
    DatabaseCatalog catalog;       // what BACKUP found before the service
  };

  // Thrown when the full shutdown did not hold: the connections that hold the database are named.
  struct NotShutDown : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // RunBackup and RunRestore but for what a stop on a silent server says.
  void BackupSteps(const MigracaoSettings& migracao);
  void RestoreSteps(const MigracaoSettings& migracao);
  // A database found shut down (an interrupted BACKUP leaves it so) is brought online, once the
  // operator agrees; false for "Não". A service of the interrupted BACKUP that still holds the
  // database on the server is waited for, bounded, with its progress.
  bool OnlineBeforeBackup(const std::string& partialFile, const std::string& databaseCopy);
  // Waits while the server holds any of `databases` open, bounded, with the progress of the
  // backup file a service may still be writing.
  void WaitWhileServerHolds(const std::vector<std::string>& databases, const std::string& partialFile);
  void RefuseWhileOthersConnected();
  // The other connections, one line each, for the end of an error text.
  std::string Holders();
  // Raises NotShutDown unless `state`, read from the header, is closed to everyone; `before` and
  // `unchanged` say which step it stops and what that leaves as it was.
  void ConfirmClosedToEveryone(firebird::ShutdownState state, const std::string& before,
                               const std::string& unchanged);
  // Takes the database's file for the copy and the deletion once the server has let go of it,
  // waiting for that, bounded, and saying so in the log; raises when it cannot.
  void TakeDatabaseFile(platform::HeldFile& database);
  // The state the held file's own header records, which the server can no longer change.
  firebird::ShutdownState HeldShutdownState(platform::HeldFile& database);
  // Empty when the database is online again; otherwise why not, after trying for a while.
  std::string BringBackOnline();
  // The steps of BACKUP from the single-user shutdown on: closed to everyone, copied, the copy
  // backed up, deleted; the database is brought back online when they fail.
  void BackupWhileShutDown(const std::string& target, const std::string& databaseCopy,
                           const std::string& serverVersion);
  // The copy brought online, its catalog read and logged, backed up while `database`'s copy goes
  // to the disk, and the backup file kept.
  void BackUpCopy(const std::string& target, const std::string& databaseCopy,
                  const std::string& serverVersion, platform::HeldFile& database);
  // Records the backup file's size, SHA-256 (`sha256` followed the service as it wrote the file)
  // and counts beside it, then gives it its name.
  void KeepBackupFile(const std::string& target, const std::string& serverVersion, FollowedSha256& sha256);
  void CopyDatabase(platform::HeldFile& database, const std::string& databaseCopy);
  void BringCopyOnline(firebird::BackupService& copy);
  void CompareCounts(const std::optional<BackupRecord>& record, const std::string& target);
  // Generators and indices of the restored database against the record; raises on a difference.
  void CompareCatalog(const std::optional<BackupRecord>& record);
  // Users recorded at BACKUP missing on the new server, UDF libraries it cannot use, and a 2.x
  // client's login: warnings only.
  void WarnAfterRestore(const std::optional<BackupRecord>& record);
  void Warn(const std::string& warning);
  // After a restore stopped on values its conditions refuse (its database removed): says what,
  // and once the operator agrees restores every row without the validity conditions, lists the
  // rows to mend and keeps the conditions for the next click; raises either way (not complete).
  void OfferRestoreWithoutValidity(const std::vector<RefusedValue>& refused, const std::string& backupFolder,
                                   const std::string& target);
  // The conditions of the backup's metadata, from a metadata-only restore beside the database
  // (removed again).
  PendingConditions ConditionsOfBackup();
  // The next click on a database restored without the conditions: puts them back, and completes
  // the restore only when all hold.
  void PutConditionsBack(const std::string& backupFolder, const std::string& target);
  // The summary, "Restore Concluido" and the green caption.
  void Conclude();

  Console& console_;
  ProgramSettings settings_;
  std::string programFolder_;
  std::shared_ptr<firebird::ServerWait> wait_;
  // What is true of the database should the operator end a wait on a silent server now.
  std::string stateIfStopped_;
  firebird::ClientLibraryLoader clientLibraryLoader_;
  firebird::BackupService backup_;
  firebird::RestoreService restore_;
  ServiceOutput output_;
  // The file BACKUP copies and deletes: the database's, behind a link when DATABASE names one.
  std::string databaseFile_;
  // The old server's users other than SYSDBA, as BACKUP found them; nothing when not listed.
  std::optional<std::vector<std::string>> backupUsers_;
  RestoreSummary summary_;
};

}  // namespace zelvano
