#include "operations/ServiceOperations.h"

#include <utility>

namespace zelvano {

ServiceOperations::ServiceOperations(Console& console, ProgramSettings settings, std::string programFolder,
                                     firebird::WaitLimits limits)
    : context_(console, std::move(settings), std::move(programFolder), limits),
      backup_(context_),
      restore_(context_) {}

void ServiceOperations::CarregaVariaveis(const MigracaoSettings& migracao) {
  backup_.Service().Protocol = ProtocolFor(migracao);
  restore_.Service().Protocol = ProtocolFor(migracao);
}

}  // namespace zelvano
