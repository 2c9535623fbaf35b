#pragma once
// BACKUP and RESTORE: the two operations that run a Firebird service, and CarregaVariaveis,
// with which both begin.

#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "operations/Console.h"
#include "settings/Migracao.h"
#include "settings/ProgramSettings.h"

namespace zelvano {

class ServiceOperations {
 public:
  ServiceOperations(Console& console, ProgramSettings programa, std::string pastaPrograma);

  // Reads the five settings afresh from migracao.ini into `migra` and chooses the protocol.
  void CarregaVariaveis(TMigracao& migra);
  // The whole of a BACKUP click; throws on failure (the window shows the error box).
  void RunBackup(TMigracao& migra);
  // The whole of a RESTORE click; throws on failure.
  void RunRestore(TMigracao& migra);

  // The two service components, with the settings of their last call.
  const firebird::BackupService& Backup() const { return backup_; }
  const firebird::RestoreService& Restore() const { return restore_; }

 private:
  Console& console_;
  ProgramSettings programa_;
  std::string pastaPrograma_;
  firebird::ClientLibraryLoader driverLink_;
  firebird::BackupService backup_;
  firebird::RestoreService restore_;
};

}  // namespace zelvano
