#include "terminal/OperationCommand.h"

#include <memory>
#include <ostream>

#include "operations/DownloadOperations.h"
#include "operations/ServiceOperations.h"
#include "platform/Platform.h"
#include "settings/Migracao.h"
#include "terminal/AvisoTerminal.h"
#include "terminal/LoggedRun.h"
#include "terminal/TerminalConsole.h"

namespace zelvano::terminal {
namespace {

void Run(Operation operation, Console& console, const ProgramSettings& programa, const std::string& programFolder,
         TMigracao& migra) {
  switch (operation) {
    case Operation::Backup:
      ServiceOperations(console, programa, programFolder).RunBackup(migra);
      break;
    case Operation::Restore:
      ServiceOperations(console, programa, programFolder).RunRestore(migra);
      break;
    case Operation::Instalar:
      DownloadOperations(console, programa, programFolder).Instalar(migra);
      break;
    case Operation::Verificar:
      DownloadOperations(console, programa, programFolder).Verificar();
      break;
    case Operation::Atualizar:
      DownloadOperations(console, programa, programFolder).Atualizar();
      break;
    case Operation::Configuracao:
      break;
  }
}

}  // namespace

std::optional<Operation> OperationNamed(const std::string& name) {
  for (const Operation operation :
       {Operation::Backup, Operation::Restore, Operation::Instalar, Operation::Verificar, Operation::Atualizar}) {
    std::string command = Caption(operation);
    for (char& c : command) c = static_cast<char>(c - 'A' + 'a');
    if (name == command) return operation;
  }
  return std::nullopt;
}

int RunOperation(Operation operation, const std::vector<std::string>& options, const std::string& programFolder,
                 TerminalStreams io) {
  bool answerYes = false;
  for (const std::string& option : options) {
    if (option != "--sim") {
      io.err << "zelvano3: opção desconhecida para " << Caption(operation) << ": " << option << " (só --sim)\n";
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
  return RunLogged(operation, console, programFolder, io, [&](Console& logging, const ProgramSettings& programa) {
    Run(operation, logging, programa, programFolder, migra);
  });
}

}  // namespace zelvano::terminal
