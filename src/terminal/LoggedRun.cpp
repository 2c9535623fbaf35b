/*
 * Turns one operation into an exit status: it reads the settings, puts a logging console in front
 * of the terminal one, hands both to the caller's function and catches whatever is thrown on the
 * way. An exception and a run that returns without marking the operation complete both end in 1,
 * with different messages.
 */
#include "terminal/LoggedRun.h"

#include <exception>
#include <ostream>

#include "operations/log/LoggingConsole.h"
#include "operations/log/MigrationLog.h"

namespace zelvano::terminal {
namespace {

int Failed(TerminalConsole& console, std::ostream& err, const std::string& message) {
  // Erases the bar first, or the error text would start behind it on the same line.
  console.Finish();
  err << operations::ErrorBoxText(message) << '\n' << std::flush;
  return 1;
}

}  // namespace

int RunLogged(operations::Operation operation, TerminalConsole& console, const std::string& programFolder,
              TerminalStreams io,
              const std::function<void(operations::Console&, const settings::ProgramSettings&)>& run) {
  try {
    const settings::ProgramSettings settings = settings::ReadProgramSettings(programFolder);
    operations::MigrationLog log(programFolder, settings.password);
    operations::LoggingConsole logging(console, log);
    logging.Run(operations::Caption(operation), [&] { run(logging, settings); });
  } catch (const std::exception& error) {
    return Failed(console, io.err, error.what());
  } catch (...) {
    return Failed(console, io.err, "Erro desconhecido");
  }
  console.Finish();
  // Returning without an exception is not enough: the run must have called MarkComplete for this
  // same operation.
  if (!console.Completed(operation)) {
    io.err << "zelvano3: " << operations::Caption(operation) << " não chegou ao fim; veja as linhas acima.\n"
           << std::flush;
    return 1;
  }
  return 0;
}

}  // namespace zelvano::terminal
