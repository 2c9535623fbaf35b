#pragma once
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "operations/Console.h"

namespace zelvano::test {

// What one report of an operation did to the progress bar.
enum class BarChange { MaximumSet, PositionSet };

// A console that keeps what an operation reported, and does not sleep.
class RecordingConsole : public Console {
 public:
  void AppendLine(const std::string& linha) override { lines.push_back(linha); }
  void ClearLog() override {
    lines.clear();
    ++clears;
  }
  void SetProgressMaximum(std::int64_t maximo) override {
    progress.push_back({BarChange::MaximumSet, maximo});
  }
  void SetProgressPosition(std::int64_t posicao) override {
    progress.push_back({BarChange::PositionSet, posicao});
  }
  ProgressBarState ProgressState() const override {
    ProgressBarState state;
    for (const auto& change : progress)
      (change.what == BarChange::MaximumSet ? state.maximum : state.position) = change.value;
    return state;
  }
  void MarkComplete(Operation operation) override { completed.insert(operation); }
  void Pause(int milissegundos) override { pauses.push_back(milissegundos); }
  // Answers every question with `answer` and keeps it.
  bool Ask(const std::string& pergunta) override {
    questions.push_back(pergunta);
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
  std::set<Operation> completed;
  std::vector<int> pauses;
  std::vector<std::string> questions;
  bool answer = false;
};

}  // namespace zelvano::test
