#pragma once
// The checks before BACKUP's and RESTORE's service starts, after the settings are read: the
// server's version, room for what the operation writes, names Firebird 3.0 reserves, and for
// RESTORE the files it reads and would create. Each writes what it finds to the log. Those that
// ask the operator return false for "Não", with a line saying the operator stopped the operation;
// nothing has changed then.

#include <functional>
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

// Raises, before anything is restored, for a server older than 3.0 (`serverVersion`), a backup file
// missing on this machine, a database already at the target, or a backup file whose size or
// SHA-256 differ from what BACKUP recorded beside it; asks when the record lacks either or holds
// either twice (the log and `summary` say what was not checked, also without a record); then the room on
// the target's file system (what a restore was measured to need, with a margin). `local`: the
// server's paths are paths on this machine. `backupSha256` gives the backup file's SHA-256, which
// the caller may have begun to compute earlier.
bool RestoreMayStart(Console& console, const firebird::RestoreService& restore,
                     const std::string& serverVersion, bool local, RestoreSummary& summary,
                     const std::function<std::string()>& backupSha256);

}  // namespace zelvano::operations
