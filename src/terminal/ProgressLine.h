#pragma once
// The progress bar of the window as one line on a terminal, redrawn in place and erased before
// anything else is written.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "operations/Console.h"

namespace zelvano::terminal {

class ProgressLine {
 public:
  // Draws nothing when `enabled` is false (standard error is no terminal).
  ProgressLine(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

  // Shows `state`; an empty bar (position 0) or one without a size is not drawn.
  void Show(const operations::ProgressBarState& state);
  // Erases the line, so that other output starts at the beginning of a clean line...
  void Hide();
  // ...and draws it again after that output.
  void Restore();
  // Erases the line and shows nothing until the next Show.
  void Clear();

  // "[#######.............]  35%"; without a size (maximum 0) the bytes received and, when
  // known, the rate: "1,4 MB recebidos · 1,5 KB/s". Empty for a bar that is not drawn.
  static std::string Text(const operations::ProgressBarState& state,
                          std::optional<double> bytesPerSecond = {});

 private:
  void Draw(const std::string& text);

  // Where a count without a size began, for its rate.
  struct CountStart {
    std::chrono::steady_clock::time_point when;
    std::int64_t position = 0;
  };

  std::ostream& err_;
  std::optional<CountStart> countStart_;
  bool enabled_;
  std::string wanted_;  // what Show asked for, drawn again by Restore
  std::string shown_;   // what is on the terminal now
};

}  // namespace zelvano::terminal
