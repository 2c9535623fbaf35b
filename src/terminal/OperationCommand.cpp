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

void Run(Botao botao, Console& console, const ProgramSettings& programa, const std::string& programFolder,
         TMigracao& migra) {
  switch (botao) {
    case Botao::Backup:
      ServiceOperations(console, programa, programFolder).RunBackup(migra);
      break;
    case Botao::Restore:
      ServiceOperations(console, programa, programFolder).RunRestore(migra);
      break;
    case Botao::Instalar:
      DownloadOperations(console, programa, programFolder).Instalar(migra);
      break;
    case Botao::Verificar:
      DownloadOperations(console, programa, programFolder).Verificar();
      break;
    case Botao::Atualizar:
      DownloadOperations(console, programa, programFolder).Atualizar();
      break;
    case Botao::Configuracao:
      break;
  }
}

}  // namespace

std::optional<Botao> OperationNamed(const std::string& name) {
  for (const Botao botao :
       {Botao::Backup, Botao::Restore, Botao::Instalar, Botao::Verificar, Botao::Atualizar}) {
    std::string command = Caption(botao);
    for (char& c : command) c = static_cast<char>(c - 'A' + 'a');
    if (name == command) return botao;
  }
  return std::nullopt;
}

int RunOperation(Botao botao, const std::vector<std::string>& options, const std::string& programFolder,
                 TerminalStreams io) {
  bool answerYes = false;
  for (const std::string& option : options) {
    if (option != "--sim") {
      io.err << "zelvano3: opção desconhecida para " << Caption(botao) << ": " << option << " (só --sim)\n";
      return 1;
    }
    answerYes = true;
  }
  if (platform::InterruptRequested()) {
    io.err << "zelvano3: interrompido; " << Caption(botao) << " não foi iniciado.\n";
    return 1;
  }

  TerminalConsole console(io, answerYes);
  TMigracao migra(std::make_unique<AvisoTerminal>(io.err), programFolder);
  return RunLogged(botao, console, programFolder, io, [&](Console& logging, const ProgramSettings& programa) {
    Run(botao, logging, programa, programFolder, migra);
  });
}

}  // namespace zelvano::terminal
