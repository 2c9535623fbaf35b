#pragma once
// BACKUP, RESTORE, INSTALAR, VERIFICAR and ATUALIZAR as commands.

#include <optional>
#include <string>
#include <vector>

#include "operations/Console.h"
#include "terminal/TerminalStreams.h"

namespace zelvano::terminal {

// The operation that the command `name` ("backup", ...) runs.
std::optional<operations::Operation> OperationNamed(const std::string& name);

// Runs the operation as its button does, with `options` (only "--sim"). 0 when it ran to its
// end; 1 when it failed (the error box's text on `io.err`) or stopped before its end.
int RunOperation(operations::Operation operation, const std::vector<std::string>& options,
                 const std::string& programFolder, TerminalStreams io);

}  // namespace zelvano::terminal
