#pragma once
// The checks before BACKUP's and RESTORE's service starts, after the settings are read: the
// server's version, room for what the operation writes, names Firebird 3.0 reserves, and for
// RESTORE the files it reads and would create, with the backup file's proof finished once its
// service has read the file. Each writes what it finds to the log. Those that ask the operator
// return false for "Não", with a line saying the operator stopped the operation; nothing has
// changed then.

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "firebird/FirebirdService.h"
#include "operations/Console.h"
#include "operations/checks/RestoreWarnings.h"

namespace zelvano::operations {

// The server's version as it reports it, also written to the log. Raises the library's text
// when the server cannot be reached or refuses the credentials. With FIREBIRD set, the log (and
// such an error) says the client takes its configuration from that folder.
std::string LogServerVersion(Console& console, firebird::FirebirdService& service);

// Room in `backupFolder` for the backup and the copy (twice the database file, where both are on
// this machine), then in one question what Firebird 3.0 will not take as it is: names and source
// words it reserves, UDF declarations, `users` (the server's accounts other than SYSDBA), text in
// character set NONE and NULL in NOT NULL columns, which its restore refuses. The
// attachment that reads the database is closed before this returns.
bool BackupMayStart(Console& console, firebird::BackupService& backup, const std::string& backupFolder,
                    const std::vector<std::string>& users);

// What is left of the backup file's proof once RESTORE's service may start: its SHA-256 against
// the one recorded, which nothing restored from the file may outlast.
struct BackupProofLeft {
  std::string sha256;   // recorded; empty when nothing is left to prove
  std::string checked;  // what the record proves, as the summary says it: "tamanho e SHA-256"
  std::string record;   // the record's path
};

// The backup file's SHA-256 differs from the one recorded, or could not be computed: what the
// service made of the file is not known to be the backup's.
struct BackupFileUnproven : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Raises, before anything is restored, for a server older than 3.0 (`serverVersion`), a backup file
// missing on this machine, a database already at the target, or a backup file whose size differs
// from what BACKUP recorded beside it; asks when the record lacks the size or the SHA-256 or holds
// either twice (the log and `summary` say what was not checked, also without a record); then the
// room on the target's file system (what a restore was measured to need, with a margin). `local`:
// the server's paths are paths on this machine. The recorded SHA-256 is left in `left`: the file
// is hashed while the service reads it, and ProveBackupFile decides once the service ends.
bool RestoreMayStart(Console& console, const firebird::RestoreService& restore,
                     const std::string& serverVersion, bool local, RestoreSummary& summary,
                     BackupProofLeft& left);

// Waits for `sha256` of the backup file `target` when a proof is left, and raises BackupFileUnproven
// when it is not the one recorded or cannot be computed; otherwise says the file is what BACKUP wrote.
// Nothing is left afterwards.
void ProveBackupFile(Console& console, const std::string& target, BackupProofLeft& left,
                     const std::function<std::string()>& sha256, RestoreSummary& summary);

}  // namespace zelvano::operations
