#pragma once
// What the old server holds of the database while BACKUP shuts it down: what an interrupted
// BACKUP's service still has open, and the single-user place an administrator's connection takes.

#include <string>
#include <vector>

#include "firebird/FirebirdService.h"
#include "operations/Console.h"
#include "text/Refusal.h"

namespace zelvano::operations {

// "monousuário", "total"...: the shutdown state as the log and the messages name it.
std::string ShutdownStateName(firebird::ShutdownState state);

// Waits while the server holds any of `databases` open, bounded, with the progress of the backup
// file `partialFile` a service may still be writing: a BACKUP killed while its service ran leaves
// that service running on the server until it ends. Waited for as long as the file grows, and
// never longer than the silence limit without growth or past the operator's stop request; the
// error then ends with `stateIfStopped`.
void WaitWhileServerHolds(Console& console, firebird::FirebirdService& service,
                          const std::vector<std::string>& databases, const std::string& partialFile,
                          const std::string& stateIfStopped);

// Brings the database online, trying for a while; nothing refused once it is online.
text::Refusal BringBackOnline(firebird::FirebirdService& service);

}  // namespace zelvano::operations
