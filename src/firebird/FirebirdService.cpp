#include "firebird/FirebirdService.h"

#include <stdexcept>

#include "firebird/ServiceSession.h"
#include "platform/Platform.h"

namespace zelvano::firebird {

ActionSettings FirebirdService::Action() const { return {Database, BackupFiles, Verbose, Options}; }

void FirebirdService::Run(const ParameterBlock& action, ServiceOutputCheck check) {
  const ClientLibrary& library = driverLink_.Current();
  const ClientKind client{library.MajorVersion(), library.IsEmbedded(), platform::HasLocalServerTransport()};
  lastCall_ = {library.Path(), ServiceName(Protocol, Host, Port, client)};
  ServiceSession session(library, lastCall_.serviceName, AttachBlock(UserName, Password));
  session.Start(action);
  session.ReadLines([&](const std::string& line) {
    check.Note(line);
    if (OnProgress) OnProgress(line);
  });
  if (check.Failed()) throw std::runtime_error(check.Report());
}

void BackupService::Backup() { Run(BackupStartBlock(Action()), ServiceOutputCheck::ForBackup()); }

void RestoreService::Restore() { Run(RestoreStartBlock(Action()), ServiceOutputCheck::ForRestore()); }

}  // namespace zelvano::firebird
