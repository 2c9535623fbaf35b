/*
 * Maps a command word to an operation and runs it on the calling thread while a second thread
 * watches for an interrupt. RunOperation checks the options, builds the console and passes Run to
 * RunLogged, which supplies the logging console and the settings. Run then builds the service and
 * download objects and takes from them the call to make.
 */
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
  // Without a cancel function no thread is started. The thread holds its own copy of the function
  // and calls it at most once, while the operation is still busy on the other thread.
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
    // The flag must be set before the join, which would otherwise wait for an interrupt that may
    // never come. The watcher notices it after its current wait, so the end is held back by about
    // 100 ms at most.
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

void Run(operations::Operation operation, operations::Console& console,
         const settings::ProgramSettings& settings, const std::string& programFolder,
         settings::TMigracao& migra) {
  operations::ServiceOperations services(console, settings, programFolder);
  operations::DownloadOperations downloads(console, settings, programFolder);
  const operations::OperationCall call = operations::CallFor(
      operation, services, downloads, [&migra]() -> settings::TMigracao& { return migra; });
  // Declared last, so it is destroyed first, also when run() throws: the watcher has ended before
  // the objects that cancel may use are gone.
  const CancelOnInterrupt cancel(call.cancel);
  call.run();
}

}  // namespace

std::optional<operations::Operation> OperationNamed(const std::string& name) {
  for (const operations::Operation operation :
       {operations::Operation::Backup, operations::Operation::Restore, operations::Operation::Instalar,
        operations::Operation::Verificar, operations::Operation::Atualizar}) {
    // Only the caption is folded, so a name typed with capitals matches nothing.
    if (name == text::AsciiLower(operations::Caption(operation))) return operation;
  }
  return std::nullopt;
}

int RunOperation(operations::Operation operation, const std::vector<std::string>& options,
                 const std::string& programFolder, TerminalStreams io) {
  bool answerYes = false;
  // Repeating --sim changes nothing; the first other option ends the command before anything is
  // built.
  for (const std::string& option : options) {
    if (option != "--sim") {
      io.err << "zelvano3: opção desconhecida para " << operations::Caption(operation) << ": " << option
             << " (só --sim)\n";
      return 1;
    }
    answerYes = true;
  }
  // An interrupt that came this early stops the command before RunLogged reads the settings.
  if (platform::InterruptRequested()) {
    io.err << "zelvano3: interrompido; " << operations::Caption(operation) << " não foi iniciado.\n";
    return 1;
  }

  TerminalConsole console(io, answerYes);
  settings::TMigracao migra(std::make_unique<AvisoTerminal>(io.err), programFolder);
  return RunLogged(operation, console, programFolder, io,
                   [&](operations::Console& logging, const settings::ProgramSettings& settings) {
                     Run(operation, logging, settings, programFolder, migra);
                   });
}

}  // namespace zelvano::terminal
