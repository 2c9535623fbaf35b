#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "operations/Console.h"

namespace zelvano::test {

// What one report of an operation did to the progress bar.
enum class BarChange { MaximumSet, PositionSet };

// A console that keeps what an operation reported, and does not sleep.
class RecordingConsole : public operations::Console {
 public:
  void AppendLine(const std::string& line) override {
    lines.push_back(line);
    if (onLine) onLine(line);
  }
  void ClearLog() override {
    lines.clear();
    ++clears;
  }
  void SetProgressMaximum(std::int64_t maximum) override {
    progress.push_back({BarChange::MaximumSet, maximum});
  }
  void SetProgressPosition(std::int64_t position) override {
    progress.push_back({BarChange::PositionSet, position});
    if (onPosition) onPosition(position);
  }
  operations::ProgressBarState ProgressState() const override {
    operations::ProgressBarState state;
    for (const auto& change : progress)
      (change.what == BarChange::MaximumSet ? state.maximum : state.position) = change.value;
    return state;
  }
  void MarkComplete(operations::Operation operation) override { completed.insert(operation); }
  void Pause(int milliseconds) override { pauses.push_back(milliseconds); }
  // Answers every question with `answer` and keeps it.
  bool Ask(const std::string& question) override {
    questions.push_back(question);
    return answer;
  }

  struct ProgressChange {
    BarChange what;
    std::int64_t value;
    bool operator==(const ProgressChange&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const ProgressChange& change) {
      return out << (change.what == BarChange::MaximumSet ? "maximum " : "position ") << change.value;
    }
  };

  std::vector<std::string> lines;
  int clears = 0;
  std::vector<ProgressChange> progress;
  std::set<operations::Operation> completed;
  std::vector<int> pauses;
  std::vector<std::string> questions;
  bool answer = false;
  // Told of each line and each position as they come, on the operation's thread: a test's
  // signal that the operation has reached a point.
  std::function<void(const std::string&)> onLine;
  std::function<void(std::int64_t)> onPosition;
};

}  // namespace zelvano::test
