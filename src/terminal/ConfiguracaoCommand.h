#pragma once
// The configuration dialog as a command: shows the five settings of migracao.ini, or stores
// the given ones (and what "Carrega Config Local" proposes) as "Gravar" does.

#include <string>
#include <vector>

#include "terminal/TerminalStreams.h"

namespace zelvano::terminal {

// `arguments`: nothing (show), or "--local" and/or KEY=value pairs (store). Refuses an unknown
// key, a key given twice, a value with a line break or that is not UTF-8 text, before writing
// anything. 0 when the settings were shown or stored, 1 otherwise.
int RunConfiguracao(const std::vector<std::string>& arguments, const std::string& programFolder,
                    TerminalStreams io);

}  // namespace zelvano::terminal
