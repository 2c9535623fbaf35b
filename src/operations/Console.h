#pragma once
// What an operation needs of the front end that runs it: the operations log, the progress bar,
// the completion colouring, the fixed pauses and the yes/no questions. The main window and the
// terminal implement it; tests record it.

#include <cstdint>
#include <string>

#include "operations/Operation.h"

namespace zelvano::operations {

// The progress bar as last set: what a step that borrows the bar puts back afterwards.
struct ProgressBarState {
  std::int64_t maximum = 100;
  std::int64_t position = 0;
  bool operator==(const ProgressBarState&) const = default;
};

class Console {
 public:
  virtual ~Console() = default;
  // Adds `line` (UTF-8) as the log's new last line; an empty text adds a blank line.
  virtual void AppendLine(const std::string& line) = 0;
  virtual void ClearLog() = 0;
  // A maximum of 0: the size is not known (a download whose server did not announce it), and
  // the position counts what has arrived.
  virtual void SetProgressMaximum(std::int64_t maximum) = 0;
  virtual void SetProgressPosition(std::int64_t position) = 0;
  virtual ProgressBarState ProgressState() const = 0;
  // `operation` ran to its end: the window turns its button's caption green.
  virtual void MarkComplete(Operation operation) = 0;
  // The fixed pauses of the operations; the window takes no input meanwhile.
  virtual void Pause(int milliseconds) = 0;
  // Asks the operator a yes/no question (UTF-8, may hold line breaks); "no" is the default
  // and what closing the question without an answer means.
  virtual bool Ask(const std::string& question) = 0;
};

}  // namespace zelvano::operations
