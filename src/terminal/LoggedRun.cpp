#include "terminal/LoggedRun.h"

#include <exception>
#include <ostream>

#include "operations/LoggingConsole.h"
#include "operations/MigrationLog.h"

namespace zelvano::terminal {
namespace {

int Failed(TerminalConsole& console, std::ostream& err, const std::string& message) {
  console.Finish();
  err << ErrorBoxText(message) << '\n' << std::flush;
  return 1;
}

}  // namespace

int RunLogged(Operation operation, TerminalConsole& console, const std::string& programFolder, TerminalStreams io,
              const std::function<void(Console&, const ProgramSettings&)>& operacao) {
  try {
    const ProgramSettings programa = LerProgramSettings(programFolder);
    MigrationLog registro(programFolder, programa.Senha);
    LoggingConsole logging(console, registro);
    logging.Run(Caption(operation), [&] { operacao(logging, programa); });
  } catch (const std::exception& erro) {
    return Failed(console, io.err, erro.what());
  } catch (...) {
    return Failed(console, io.err, "Erro desconhecido");
  }
  console.Finish();
  if (!console.Completed(operation)) {
    io.err << "zelvano3: " << Caption(operation) << " não chegou ao fim; veja as linhas acima.\n" << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace zelvano::terminal
