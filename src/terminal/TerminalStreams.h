#pragma once
#include <iosfwd>

namespace zelvano::terminal {

// Where the terminal front end reads answers and writes: the log on `out`, everything else
// (questions, warnings, errors, the progress line) on `err`.
struct TerminalStreams {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  // Whether `err` is a terminal, where the progress line is drawn.
  bool errIsTerminal = false;
  // Whether `in` is the process's standard input, read then without reading past an answer, so
  // that an interrupt ends the wait for it.
  bool inIsStandardInput = false;
};

}  // namespace zelvano::terminal
