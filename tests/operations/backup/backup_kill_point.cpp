// A BACKUP that stops where a test will end it: runs BACKUP from the program folder argv[1] (the
// administrator's credentials in ISC_USER and ISC_PASSWORD) and prints each log line; at the first
// line that starts with argv[2] it prints "PARADO" and waits for the signal that ends it.
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include "operations/ServiceOperations.h"
#include "settings/Aviso.h"

using namespace zelvano;
using namespace zelvano::operations;

namespace {

class StoppingConsole : public Console {
 public:
  explicit StoppingConsole(std::string stopAt) : stopAt_(std::move(stopAt)) {}
  void AppendLine(const std::string& line) override {
    std::cout << line << std::endl;
    if (line.rfind(stopAt_, 0) != 0) return;
    std::cout << "PARADO" << std::endl;
    for (;;) pause();
  }
  void ClearLog() override {}
  void SetProgressMaximum(std::int64_t maximum) override { state_.maximum = maximum; }
  void SetProgressPosition(std::int64_t position) override { state_.position = position; }
  ProgressBarState ProgressState() const override { return state_; }
  void MarkComplete(Operation) override { std::cout << "CONCLUIDO" << std::endl; }
  void Pause(int) override {}
  bool Ask(const std::string&) override { return true; }

 private:
  std::string stopAt_;
  ProgressBarState state_;
};

class PrintedAviso : public settings::Aviso {
 public:
  void MsgWarning(const std::string& text) override { std::cout << text << std::endl; }
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) return 2;
  settings::ProgramSettings settings;
  settings.user = std::getenv("ISC_USER") ? std::getenv("ISC_USER") : "";
  settings.password = std::getenv("ISC_PASSWORD") ? std::getenv("ISC_PASSWORD") : "";
  StoppingConsole console(argv[2]);
  try {
    settings::TMigracao migra(std::make_unique<PrintedAviso>(), argv[1]);
    ServiceOperations(console, settings, argv[1]).RunBackup(settings::ReadMigracaoSettings(migra));
  } catch (const std::exception& error) {
    std::cout << "ERRO: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
