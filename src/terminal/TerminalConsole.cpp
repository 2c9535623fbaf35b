/*
 * Lets an operation talk to a terminal, with the log on one stream and the bar, questions and
 * completion on the other. Both may share a screen, so a log line or a question hides the bar
 * first and draws it again afterwards. Completed operations are collected in a set, which
 * RunLogged consults for the exit status.
 */
#include "terminal/TerminalConsole.h"

#include <chrono>
#include <istream>
#include <ostream>
#include <thread>

#include "platform/Process.h"
#include "text/Text.h"

namespace zelvano::terminal {
namespace {

bool IsYes(const std::string& answer) {
  // " SIM\r" is a yes; an empty line or any other word is a no.
  const std::string word = text::AsciiLower(std::string(text::TrimBlanksAndLineEnds(answer)));
  return word == "s" || word == "sim";
}

}  // namespace

TerminalConsole::TerminalConsole(TerminalStreams io, bool answerYes)
    : io_(io), answerYes_(answerYes), progress_(io.err, io.errIsTerminal) {}

void TerminalConsole::AppendLine(const std::string& line) {
  progress_.Hide();
  io_.out << line << '\n' << std::flush;
  progress_.Restore();
}

void TerminalConsole::SetProgressMaximum(std::int64_t maximum) {
  // Maximum and position arrive in separate calls, and each redraws from the stored pair, so a new
  // maximum is first shown with the old position.
  state_.maximum = maximum;
  progress_.Show(state_);
}

void TerminalConsole::SetProgressPosition(std::int64_t position) {
  state_.position = position;
  progress_.Show(state_);
}

void TerminalConsole::MarkComplete(operations::Operation operation) {
  completed_.insert(operation);
  // Cleared, not hidden, so that no later Restore brings the bar back.
  progress_.Clear();
  io_.err << operations::Caption(operation) << ": concluído.\n" << std::flush;
}

void TerminalConsole::Pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(milliseconds, 0)));
}

bool TerminalConsole::Ask(const std::string& question) {
  progress_.Hide();
  io_.err << question << " (s/N) " << std::flush;
  bool yes = false;
  // The question is still written, with its answer, so the output shows what was agreed to.
  if (answerYes_) {
    io_.err << "s (--sim)\n";
    yes = true;
  } else {
    std::string answer;
    // A pending interrupt skips the read. After a failed read it is asked for again, to tell an
    // interrupt from the end of the input; the answer is no in both cases.
    const bool read = !platform::InterruptRequested() &&
                      (io_.inIsStandardInput ? platform::ReadStandardInputLine(answer)
                                             : static_cast<bool>(std::getline(io_.in, answer)));
    if (read) {
      yes = IsYes(answer);
    } else if (platform::InterruptRequested()) {
      // The operator asked to stop, before or while the question waited: the safe answer.
      io_.err << "n (interrompido)\n";
    } else {
      io_.err << "n (fim da entrada)\n";
    }
  }
  io_.err << std::flush;
  progress_.Restore();
  return yes;
}

}  // namespace zelvano::terminal
