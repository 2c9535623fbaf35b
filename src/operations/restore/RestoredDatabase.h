#pragma once
// What RESTORE checks of the database the restore service made before it calls the restore
// complete, and how it removes one that it made and could not complete.

#include <string>

#include "firebird/FirebirdService.h"
#include "text/Refusal.h"

namespace zelvano::operations {

// Whether the server of `service` runs on this machine, so that its database paths are paths
// here too.
bool IsLocalServer(const firebird::FirebirdService& service);

// Whether a line of a verbose restore says the server created the database: elsewhere than on
// this machine, the one way to know that what is at its name is the restore's own.
bool SaysDatabaseCreated(const std::string& line);

// Raises, with the reason, unless the database at `restore.Database` exists (looked at only
// when `local`), the server attaches to it, it is online and its on-disk structure is the one
// of the server's version.
void CheckRestoredDatabase(firebird::RestoreService& restore, bool local);

// Removes the database at `restore.Database` through the server, or, where the server cannot
// and `local`, its file. Nothing refused when it is gone; otherwise why not.
text::Refusal RemoveDatabase(firebird::RestoreService& restore, bool local);

}  // namespace zelvano::operations
