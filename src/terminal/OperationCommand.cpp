#include "terminal/OperationCommand.h"

#include <exception>
#include <memory>
#include <ostream>

#include "operations/DownloadOperations.h"
#include "operations/ServiceOperations.h"
#include "platform/Platform.h"
#include "settings/Migracao.h"
#include "settings/ProgramSettings.h"
#include "terminal/AvisoTerminal.h"
#include "terminal/TerminalConsole.h"

namespace zelvano::terminal {
namespace {

// The error box's text: a full stop is added when the last character's code is above its own.
// In UTF-8 a character beyond ASCII ends in a byte above it as well.
std::string ErrorText(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

void Run(Botao botao, Console& console, const std::string& programFolder, TMigracao& migra) {
  const ProgramSettings programa = LerProgramSettings(programFolder);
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
  int warnings = 0;
  TMigracao migra(std::make_unique<AvisoTerminal>(io.err, warnings), programFolder);
  try {
    Run(botao, console, programFolder, migra);
  } catch (const std::exception& erro) {
    console.Finish();
    io.err << ErrorText(erro.what()) << '\n';
    return 1;
  } catch (...) {
    console.Finish();
    io.err << ErrorText("Erro desconhecido") << '\n';
    return 1;
  }
  console.Finish();
  if (!console.Completed(botao)) {
    io.err << "zelvano3: " << Caption(botao) << " não chegou ao fim; veja as linhas acima.\n";
    return 1;
  }
  return 0;
}

}  // namespace zelvano::terminal
