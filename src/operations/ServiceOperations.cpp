/*
 * Builds the shared context and hands it to both operations, so context_ must stay declared before
 * them.
 */
#include "operations/ServiceOperations.h"

#include <utility>

namespace zelvano::operations {

ServiceOperations::ServiceOperations(Console& console, settings::ProgramSettings settings,
                                     std::string programFolder, firebird::WaitLimits limits)
    : context_(console, std::move(settings), std::move(programFolder), limits),
      backup_(context_),
      restore_(context_) {}

}  // namespace zelvano::operations
