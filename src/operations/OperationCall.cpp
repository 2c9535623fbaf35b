/*
 * Binds an operation to its run and cancel functions without starting it. The closures hold
 * references, so `services` and `downloads` must outlive the returned call.
 */
#include "operations/OperationCall.h"

#include <stdexcept>
#include <utility>

#include "settings/MigracaoSettings.h"

namespace zelvano::operations {

OperationCall CallFor(Operation operation, ServiceOperations& services, DownloadOperations& downloads,
                      std::function<settings::TMigracao&()> migra) {
  const auto cancel = [&downloads] { downloads.CancelDownload(); };
  const auto stop = [&services] { services.RequestStop(); };
  switch (operation) {
    case Operation::Backup:
      return {
          [&services, migracao = settings::ReadMigracaoSettings(migra())] { services.RunBackup(migracao); },
          stop};
    case Operation::Restore:
      return {
          [&services, migracao = settings::ReadMigracaoSettings(migra())] { services.RunRestore(migracao); },
          stop};
    case Operation::Instalar:
      // Only the function is kept here; migra() is called when the operation runs.
      return {[&downloads, migra = std::move(migra)] { downloads.RunInstalar(migra()); }, cancel};
    case Operation::Verificar:
      return {[&downloads] { downloads.RunVerificar(); }, cancel};
    case Operation::Atualizar:
      return {[&downloads] { downloads.RunAtualizar(); }, cancel};
    case Operation::Configuracao:
      break;
  }
  throw std::logic_error("CONFIGURAÇÃO não é iniciada como as outras operações");
}

}  // namespace zelvano::operations
