#pragma once
// Runs the terminal front end in this process on strings instead of the process's streams.

#include <sstream>
#include <string>
#include <vector>

#include "terminal/Terminal.h"

namespace zelvano::test {

struct TerminalResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline TerminalResult RunTerminal(const std::vector<std::string>& arguments, const std::string& programFolder,
                                  const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out;
  std::ostringstream err;
  TerminalResult result;
  result.status = terminal::RunTerminal(arguments, programFolder, {in, out, err, false});
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace zelvano::test
