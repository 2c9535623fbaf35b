// Placeholder until the Firebird services layer lands; replaced by the BACKUP/RESTORE work.
#include "operations/ServiceOperations.h"

#include <stdexcept>

namespace zelvano {

ServiceOperations::ServiceOperations(Console& console, ProgramSettings programa, std::string pastaPrograma)
    : console_(console), programa_(std::move(programa)), pastaPrograma_(std::move(pastaPrograma)) {}

void ServiceOperations::CarregaVariaveis(TMigracao&) { throw std::logic_error("not built yet"); }
void ServiceOperations::RunBackup(TMigracao&) { throw std::logic_error("not built yet"); }
void ServiceOperations::RunRestore(TMigracao&) { throw std::logic_error("not built yet"); }

}  // namespace zelvano
