/*
 * Ties the services to the run's shared state. The constructor routes the messages of the library
 * loader and of the server wait to the console, and Configure gives a service that same wait, so
 * one stop request reaches each service configured here.
 */
#include "operations/ServiceContext.h"

#include <utility>

#include "operations/StageLine.h"

namespace zelvano::operations {

// The parameter programFolder has been moved from by the time the loader is built, hence `this->`;
// the member must stay declared before the loader. Both callbacks keep `this`, so the context must
// not move while they are in use.
ServiceContext::ServiceContext(Console& console, settings::ProgramSettings settings,
                               std::string programFolder, firebird::WaitLimits limits)
    : console(console),
      settings(std::move(settings)),
      programFolder(std::move(programFolder)),
      wait(std::make_shared<firebird::ServerWait>(limits)),
      clientLibraryLoader(this->programFolder) {
  clientLibraryLoader.Say = [this](const std::string& line) { this->console.AppendLine(line); };
  wait->Say = [this](const std::string& line) { this->console.AppendLine(Stage(line)); };
}

void ServiceContext::Configure(firebird::FirebirdService& service,
                               std::function<void(const std::string&)> onLine) {
  service.Wait = wait;
  service.UserName = settings.user;
  service.Password = settings.password;
  service.Verbose = true;
  service.OnProgress = [this, onLine = std::move(onLine)](const std::string& line) {
    console.AppendLine(line);
    onLine(line);
  };
}

firebird::TIBProtocol ProtocolFor(const settings::MigracaoSettings& migracao) {
  return migracao.Host == "LOCALHOST" ? firebird::TIBProtocol::ipLocal : firebird::TIBProtocol::ipTCPIP;
}

// Returns the error for the caller to throw.
std::runtime_error StoppedOnSilence(Console& console, const firebird::ServerSilent& silent,
                                    const std::string& state) {
  console.AppendLine(Stage("Espera pelo servidor encerrada pelo operador"));
  return std::runtime_error(std::string(silent.what()) + "\n\n" + state);
}

}  // namespace zelvano::operations
