#pragma once
// Which call each operation makes, said once for the window's buttons and the terminal's commands.

#include <functional>

#include "operations/Operation.h"
#include "operations/ServiceOperations.h"
#include "operations/downloads/DownloadOperations.h"
#include "settings/Migracao.h"

namespace zelvano::operations {

// An operation as its front end starts it.
struct OperationCall {
  // The whole operation, on the thread that runs it; throws on failure.
  std::function<void()> run;
  // From any thread: the operator asks the operation to end. A download ends at once; BACKUP and
  // RESTORE end only a wait on a server that has been silent past the limit, and otherwise run to
  // their end.
  std::function<void()> cancel;
};

// The call of `operation`, which is not CONFIGURAÇÃO (each front end has its own). `migra` gives
// the settings object: BACKUP and RESTORE read their five settings from it here, on the caller's
// thread, and keep them by value; INSTALAR asks for it when it runs.
OperationCall CallFor(Operation operation, ServiceOperations& services, DownloadOperations& downloads,
                      std::function<settings::TMigracao&()> migra);

}  // namespace zelvano::operations
