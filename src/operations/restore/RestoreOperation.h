#pragma once
// RESTORE: the backup file restored onto the new server. Refused before the service for a server
// older than 3.0, a missing backup file, one whose size is not the recorded one, or a database
// already at the target (unless an earlier click restored it without the validity conditions:
// then it puts them back); the file's SHA-256, computed while the service reads it, is proven
// before anything the service made is kept. Complete only when the restored database is whole,
// its records per table are the backup's and its validity conditions hold; a database it made and
// could not complete is removed.

#include <future>
#include <optional>
#include <string>
#include <vector>

#include "firebird/FirebirdService.h"
#include "operations/ServiceContext.h"
#include "operations/checks/RestoreWarnings.h"
#include "operations/checks/ServiceChecks.h"
#include "operations/record/BackupFolder.h"
#include "operations/record/BackupRecord.h"
#include "operations/restore/PendingConditions.h"
#include "operations/restore/RestoreRefusal.h"
#include "settings/MigracaoSettings.h"

namespace zelvano::operations {

class RestoreOperation {
 public:
  explicit RestoreOperation(ServiceContext& context);

  // The whole of a RESTORE click; throws on failure.
  void Run(const settings::MigracaoSettings& migracao);

  // The service component, with the settings of its last call.
  firebird::RestoreService& Service() { return restore_; }
  const firebird::RestoreService& Service() const { return restore_; }

 private:
  // Run but for what a stop on a silent server says.
  void Steps(const settings::MigracaoSettings& migracao);
  // The new server's client beside the program, where the loader prefers it, said in the log.
  void PlaceClientLibrary();
  // The service run with `options`, then the database it made checked: whole, the records per
  // table and the catalog as recorded. Returns the record.
  std::optional<BackupRecord> RestoreAndCompare(std::vector<firebird::RestoreOption> options);
  // What is left of the backup file's proof, once the service has read the file; raises
  // BackupFileUnproven when the file is not what BACKUP wrote.
  void ProveBackupFile();
  // Whether the database at the target is one this click made (`existedBefore`: one was there).
  bool MadeByThisClick(bool existedBefore) const;
  // After a failed restore: removes the database this click made, saying so; raises when it cannot.
  void RemoveIncomplete(const std::exception& failure);
  void CompareCounts(const std::optional<BackupRecord>& record);
  // Generators and indices of the restored database against the record; raises on a difference.
  void CompareCatalog(const std::optional<BackupRecord>& record);

  // After a restore stopped on values its conditions refuse (its database removed): says what,
  // and once the operator agrees restores every row without the validity conditions, lists the
  // rows to mend and keeps the conditions for the next click; raises either way (not complete).
  void OfferRestoreWithoutValidity(const std::vector<RefusedValue>& refused);
  // The conditions of the backup's metadata, from a metadata-only restore beside the database
  // (removed again).
  PendingConditions ConditionsOfBackup();
  // The next click on a database restored without the conditions: puts them back, and completes
  // the restore only when all hold.
  void PutConditionsBack();

  // Users recorded at BACKUP missing on the new server, UDF libraries it cannot use, what it
  // cannot read or compile, and a 2.x client's login: warnings only.
  void WarnAfterRestore(const std::optional<BackupRecord>& record);
  void Warn(const std::string& warning);
  // The summary, "Restore Concluido" and the green caption.
  void Conclude();

  ServiceContext& context_;
  Console& console_;
  firebird::RestoreService restore_;
  BackupFolder files_{""};
  bool local_ = false;  // the server's paths are paths on this machine
  // What the current service action has said so far, besides the log lines.
  TableCountReader counts_;
  bool databaseCreated_ = false;
  RestoreSummary summary_;
  std::shared_future<std::string> sha256_;  // the backup file's, begun at the click
  BackupProofLeft proofLeft_;
};

}  // namespace zelvano::operations
