#pragma once
// The operations' console on a terminal: each log line goes to standard output at once, the
// progress bar is a line on standard error, questions are asked there and read from standard
// input. A completed operation says so in a short line on standard error.

#include <set>
#include <string>

#include "operations/Console.h"
#include "terminal/ProgressLine.h"
#include "terminal/TerminalStreams.h"

namespace zelvano::terminal {

class TerminalConsole : public operations::Console {
 public:
  // `answerYes`: every question is answered "sim" without reading (--sim).
  TerminalConsole(TerminalStreams io, bool answerYes);

  void AppendLine(const std::string& line) override;
  // What a terminal printed stays; a new operation's lines simply follow.
  void ClearLog() override {}
  void SetProgressMaximum(std::int64_t maximum) override;
  void SetProgressPosition(std::int64_t position) override;
  operations::ProgressBarState ProgressState() const override { return state_; }
  void MarkComplete(operations::Operation operation) override;
  void Pause(int milliseconds) override;
  bool Ask(const std::string& question) override;

  bool Completed(operations::Operation operation) const { return completed_.contains(operation); }
  // Erases the progress line before the program writes its last words.
  void Finish() { progress_.Clear(); }

 private:
  TerminalStreams io_;
  bool answerYes_;
  ProgressLine progress_;
  operations::ProgressBarState state_;
  std::set<operations::Operation> completed_;
};

}  // namespace zelvano::terminal
