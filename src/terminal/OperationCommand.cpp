#include "terminal/OperationCommand.h"

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <thread>

#include "operations/OperationCall.h"
#include "operations/ServiceOperations.h"
#include "operations/downloads/DownloadOperations.h"
#include "platform/Process.h"
#include "settings/Migracao.h"
#include "terminal/AvisoTerminal.h"
#include "terminal/LoggedRun.h"
#include "terminal/TerminalConsole.h"
#include "text/Text.h"

namespace zelvano::terminal {
namespace {

// While an operation runs, Ctrl+C or a request to terminate asks it to end: a download ends at
// once, BACKUP and RESTORE only leave a wait on a server silent past the limit.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(const std::function<void()>& cancel) {
    if (!cancel) return;
    watcher_ = std::thread([this, cancel] {
      while (!ended_) {
        if (platform::WaitForInterrupt(kWatchMilliseconds)) {
          cancel();
          return;
        }
      }
    });
  }
  ~CancelOnInterrupt() {
    ended_ = true;
    if (watcher_.joinable()) watcher_.join();
  }
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

 private:
  // How soon the watcher sees the operation's end.
  static constexpr int kWatchMilliseconds = 100;
  std::atomic<bool> ended_{false};
  std::thread watcher_;
};

void Run(Operation operation, Console& console, const ProgramSettings& settings,
         const std::string& programFolder, TMigracao& migra) {
  ServiceOperations services(console, settings, programFolder);
  DownloadOperations downloads(console, settings, programFolder);
  const OperationCall call =
      CallFor(operation, services, downloads, [&migra]() -> TMigracao& { return migra; });
  const CancelOnInterrupt cancel(call.cancel);
  call.run();
}

}  // namespace

std::optional<Operation> OperationNamed(const std::string& name) {
  for (const Operation operation : {Operation::Backup, Operation::Restore, Operation::Instalar,
                                    Operation::Verificar, Operation::Atualizar}) {
    if (name == text::AsciiLower(Caption(operation))) return operation;
  }
  return std::nullopt;
}

int RunOperation(Operation operation, const std::vector<std::string>& options,
                 const std::string& programFolder, TerminalStreams io) {
  bool answerYes = false;
  for (const std::string& option : options) {
    if (option != "--sim") {
      io.err << "zelvano3: opção desconhecida para " << Caption(operation) << ": " << option
             << " (só --sim)\n";
      return 1;
    }
    answerYes = true;
  }
  if (platform::InterruptRequested()) {
    io.err << "zelvano3: interrompido; " << Caption(operation) << " não foi iniciado.\n";
    return 1;
  }

  TerminalConsole console(io, answerYes);
  TMigracao migra(std::make_unique<AvisoTerminal>(io.err), programFolder);
  return RunLogged(operation, console, programFolder, io,
                   [&](Console& logging, const ProgramSettings& settings) {
                     Run(operation, logging, settings, programFolder, migra);
                   });
}

}  // namespace zelvano::terminal
