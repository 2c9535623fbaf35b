#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "operations/Console.h"

namespace zelvano::test {

// A console that keeps what an operation reported, and does not sleep.
class RecordingConsole : public Console {
 public:
  void AppendLine(const std::string& linha) override { lines.push_back(linha); }
  void ClearLog() override {
    lines.clear();
    ++clears;
  }
  void SetProgressMaximum(std::int64_t maximo) override { progress.push_back({'M', maximo}); }
  void SetProgressPosition(std::int64_t posicao) override { progress.push_back({'P', posicao}); }
  ProgressBarState ProgressState() const override {
    ProgressBarState state;
    for (const auto& change : progress) (change.what == 'M' ? state.maximum : state.position) = change.value;
    return state;
  }
  void MarkComplete(Botao botao) override { completed.insert(botao); }
  void Pause(int milissegundos) override { pauses.push_back(milissegundos); }
  // Answers every question with `answer` and keeps it.
  bool Ask(const std::string& pergunta) override {
    questions.push_back(pergunta);
    return answer;
  }

  struct ProgressChange {
    char what;  // 'M' maximum, 'P' position
    std::int64_t value;
    bool operator==(const ProgressChange&) const = default;
  };

  std::vector<std::string> lines;
  int clears = 0;
  std::vector<ProgressChange> progress;
  std::set<Botao> completed;
  std::vector<int> pauses;
  std::vector<std::string> questions;
  bool answer = false;
};

}  // namespace zelvano::test
