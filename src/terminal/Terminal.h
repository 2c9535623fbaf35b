#pragma once
// The terminal front end: the operations of the window's buttons and the settings of the
// configuration dialog as commands, for machines without a display.

#include <string>
#include <vector>

#include "terminal/TerminalStreams.h"

namespace zelvano::terminal {

// Runs the command in `arguments` (the program's arguments after its name) on the settings
// files in `programFolder` (with a trailing separator). Returns the exit status: 0 when the
// command did all it was asked, 1 otherwise. Without arguments (no display for the window), the
// usage and 1.
int RunTerminal(const std::vector<std::string>& arguments, const std::string& programFolder,
                TerminalStreams io);

// RunTerminal on the process's own streams and terminal; Ctrl+C and a request to terminate
// let the running operation end first.
int Main(const std::vector<std::string>& arguments, const std::string& programFolder);

// Whether `argument`, as the first argument, names one of the commands above.
bool IsCommand(const std::string& argument);

// The usage, in Portuguese.
std::string Usage(const std::string& programFolder);

}  // namespace zelvano::terminal
