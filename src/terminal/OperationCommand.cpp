#include "terminal/OperationCommand.h"

#include <atomic>
#include <memory>
#include <ostream>
#include <thread>

#include "operations/DownloadOperations.h"
#include "operations/ServiceOperations.h"
#include "platform/Platform.h"
#include "settings/Migracao.h"
#include "settings/MigracaoSettings.h"
#include "terminal/AvisoTerminal.h"
#include "terminal/LoggedRun.h"
#include "terminal/TerminalConsole.h"
#include "text/Text.h"

namespace zelvano::terminal {
namespace {

// While a download operation runs, Ctrl+C or a request to terminate cancels its download at once;
// the other operations keep running to their end.
class CancelOnInterrupt {
 public:
  explicit CancelOnInterrupt(DownloadOperations& operations)
      : watcher_([this, &operations] {
          while (!ended_) {
            if (platform::WaitForInterrupt(kWatchMilliseconds)) {
              operations.CancelDownload();
              return;
            }
          }
        }) {}
  ~CancelOnInterrupt() {
    ended_ = true;
    watcher_.join();
  }
  CancelOnInterrupt(const CancelOnInterrupt&) = delete;
  CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;

 private:
  // How soon the watcher sees the operation's end.
  static constexpr int kWatchMilliseconds = 100;
  std::atomic<bool> ended_{false};
  std::thread watcher_;
};

void RunDownload(Operation operation, Console& console, const ProgramSettings& settings,
                 const std::string& programFolder, TMigracao& migra) {
  DownloadOperations operations(console, settings, programFolder);
  const CancelOnInterrupt cancel(operations);
  if (operation == Operation::Instalar) operations.RunInstalar(migra);
  if (operation == Operation::Verificar) operations.RunVerificar();
  if (operation == Operation::Atualizar) operations.RunAtualizar();
}

void Run(Operation operation, Console& console, const ProgramSettings& settings,
         const std::string& programFolder, TMigracao& migra) {
  switch (operation) {
    case Operation::Backup:
      ServiceOperations(console, settings, programFolder).RunBackup(ReadMigracaoSettings(migra));
      break;
    case Operation::Restore:
      ServiceOperations(console, settings, programFolder).RunRestore(ReadMigracaoSettings(migra));
      break;
    case Operation::Instalar:
    case Operation::Verificar:
    case Operation::Atualizar:
      RunDownload(operation, console, settings, programFolder, migra);
      break;
    case Operation::Configuracao:
      break;
  }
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
