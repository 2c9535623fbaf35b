#pragma once
// What BACKUP and RESTORE share for the whole run: the front end's console, the program's
// settings (the administrator's credentials), the client library the loader finds, and the bounds
// of every wait on a server.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/FirebirdService.h"
#include "firebird/ServerWait.h"
#include "operations/Console.h"
#include "settings/MigracaoSettings.h"
#include "settings/ProgramSettings.h"

namespace zelvano::operations {

struct ServiceContext {
  ServiceContext(Console& console, settings::ProgramSettings settings, std::string programFolder,
                 firebird::WaitLimits limits);

  // The settings a service keeps for the whole run: the waits, the credentials, verbose output;
  // each of its lines goes to the log, then to `onLine`.
  void Configure(firebird::FirebirdService& service, std::function<void(const std::string&)> onLine);

  Console& console;
  const settings::ProgramSettings settings;
  const std::string programFolder;
  const std::shared_ptr<firebird::ServerWait> wait;
  firebird::ClientLibraryLoader clientLibraryLoader;
};

// The service's protocol for the settings' HOST, as each operation chooses it when it starts, right
// after the settings are read afresh ("CarregaVariaveis"): the local protocol for "LOCALHOST"
// exactly, TCP/IP for any other spelling.
firebird::TIBProtocol ProtocolFor(const settings::MigracaoSettings& migracao);

// A stop on a silent server, said in the log; what() is the server's silence, then `state`: what
// is true of the database now.
std::runtime_error StoppedOnSilence(Console& console, const firebird::ServerSilent& silent,
                                    const std::string& state);

}  // namespace zelvano::operations
