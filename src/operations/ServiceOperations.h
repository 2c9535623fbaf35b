#pragma once
// BACKUP and RESTORE: the two operations that run a Firebird service, on the five settings read
// when the button was pressed, sharing the console, the program's settings, the client library
// and the bounds of the waits on a server.

#include <string>

#include "firebird/FirebirdService.h"
#include "operations/Console.h"
#include "operations/ServiceContext.h"
#include "operations/backup/BackupOperation.h"
#include "operations/restore/RestoreOperation.h"
#include "settings/MigracaoSettings.h"
#include "settings/ProgramSettings.h"

namespace zelvano::operations {

class ServiceOperations {
 public:
  // `limits`: how long a silent server is waited on before the log says so and a stop request
  // ends the wait.
  ServiceOperations(Console& console, settings::ProgramSettings settings, std::string programFolder,
                    firebird::WaitLimits limits = {});

  // From any thread: the operator wants the operation to end. A wait on a server that has been
  // silent past the limit ends at once, then or later, with the database's state said in the
  // error; a server that answers is waited for to the operation's end.
  void RequestStop() { context_.wait->RequestStop(); }
  // That limit, in seconds, as the operations have it unless told otherwise.
  static long long SilenceLimitSeconds() { return firebird::WaitLimits{}.silence.count(); }

  // The whole of a BACKUP click, or of a RESTORE click; throws on failure (the window shows the
  // error box).
  void RunBackup(const settings::MigracaoSettings& migracao) { backup_.Run(migracao); }
  void RunRestore(const settings::MigracaoSettings& migracao) { restore_.Run(migracao); }

  // The two service components, with the settings of their last call.
  const firebird::BackupService& Backup() const { return backup_.Service(); }
  const firebird::RestoreService& Restore() const { return restore_.Service(); }

 private:
  ServiceContext context_;
  BackupOperation backup_;
  RestoreOperation restore_;
};

}  // namespace zelvano::operations
