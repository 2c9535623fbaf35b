#pragma once
// Runs the built program as a process of its own (POSIX), to see what only a process shows:
// its exit status, its start without a display, its answer to signals.

#include <chrono>
#include <string>
#include <vector>

namespace zelvano::test {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when it did not exit by itself
  std::string out;
  std::string err;
};

struct ProgramOptions {
  std::vector<std::string> unset;  // environment variables taken away
  std::vector<std::string> set{};  // "NAME=value", added to the environment
  int signal = 0;                  // when not 0, sent once `signalWhenFile` holds `signalWhenText`
  std::string signalWhenFile{};
  std::string signalWhenText{};
  // When not empty: `signal` is sent once standard error (or output) shows this text instead.
  std::string signalOnError{};
  std::string signalOnOutput{};
  // Standard input a pipe that stays open and empty (an operator who does not answer), instead
  // of the null device.
  bool silentInput = false;
  // Standard output and error closed, as a careless starter may leave them.
  bool outputClosed = false;
  std::chrono::seconds limit{120};  // then the program is killed
};

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options = {});

}  // namespace zelvano::test
