#pragma once
// The program's process: what the terminal front end needs of it (its arguments, its standard
// streams and terminal, the interrupts), and keeping its handling of the signals that end it. Part
// of the platform layer, whose rules Files.h states.

#include <functional>
#include <string>
#include <vector>

namespace zelvano::platform {

// Whether the windowed program cannot serve a console (Windows: a console does not wait for it),
// so that the terminal commands run in the console program beside it (zelvano3.com) instead.
bool CommandsRunInConsoleProgram();
// The program's arguments after its name, in UTF-8 (`argv` is in the narrow code page on Windows).
std::vector<std::string> CommandLineArguments(int argc, char* argv[]);
// Connects standard input, output and error that the starter left unconnected (a windowed
// program on Windows) to the terminal the program was started from; output is UTF-8, and the
// console's own output code page comes back when the program exits.
void UseStartingTerminal();
// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool StandardErrorIsTerminal();
// From now on Ctrl+C and a request to terminate do not end the program: they are noted, and
// `notice` is written to standard error at once. Output to a closed pipe no longer ends it either.
void DeferInterrupts(const char* notice);
// Whether Ctrl+C or a request to terminate (also a hang-up, where there is one) arrived since
// DeferInterrupts.
bool InterruptRequested();
// Waits up to `milliseconds` for such an interrupt; true when one arrived, also before the call.
bool WaitForInterrupt(int milliseconds);
// Reads one line of standard input (without its line end), never reading past it. False at the
// end of input, or when an interrupt arrives before the line is whole (on Windows only an
// interrupt before the read is seen).
bool ReadStandardInputLine(std::string& line);
// Opens the null device on any of standard input, output and error that is closed, so that the
// files the program opens next never take their places. Does nothing where they cannot be closed so.
void OpenNullOnClosedStandardStreams();

// Runs `action`, which may load or first call a library that installs handlers of its own for
// the signals that end the program (the Firebird client does), then puts the program's own
// handling of those signals back. Where there are no such signals it only runs `action`.
void KeepingTerminationHandling(const std::function<void()>& action);

}  // namespace zelvano::platform
