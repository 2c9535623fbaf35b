#pragma once
#include <functional>
#include <string>

#include "operations/Console.h"
#include "settings/ProgramSettings.h"
#include "terminal/TerminalConsole.h"

namespace zelvano::terminal {

// Runs what a button of the window runs, as the window does: behind migracao.log, between the
// lines that name the operation at its start and tell how it ended. `run` reports through
// the console it is given. Returns the exit status: 0 when `operation` was marked complete;
// otherwise 1, with the error box's text, or why not, on `io.err`.
int RunLogged(operations::Operation operation, TerminalConsole& console, const std::string& programFolder,
              TerminalStreams io,
              const std::function<void(operations::Console&, const settings::ProgramSettings&)>& run);

}  // namespace zelvano::terminal
