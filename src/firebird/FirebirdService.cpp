#include "firebird/FirebirdService.h"

#include <memory>
#include <stdexcept>

#include "firebird/ServiceSession.h"
#include "platform/Libraries.h"

namespace zelvano::firebird {

ActionSettings FirebirdService::Action(std::uint32_t optionWord) const {
  return {Database, BackupFiles, Verbose, optionWord};
}

ClientKind FirebirdService::KindOf(const ClientLibrary& library) const {
  return {library.MajorVersion(), library.IsEmbedded(), platform::HasLocalServerTransport()};
}

const ClientLibrary& FirebirdService::Library() {
  const ClientLibrary& library = clientLibraryLoader_.Current();
  lastCall_ = {library.Path(), ServiceName(Protocol, Host, Port, KindOf(library))};
  if (localOverTcp_ && lastCall_.serviceName.rfind("xnet://", 0) == 0) {
    lastCall_.serviceName = ServiceName(TIBProtocol::ipTCPIP, "localhost", Port, KindOf(library));
  }
  return library;
}

std::unique_ptr<ServiceSession> FirebirdService::Attach(const ClientLibrary& library) {
  const ParameterBlock attach =
      AttachBlock(UserName, Password, static_cast<std::uint32_t>(Wait->Limits().connect.count()));
  if (lastCall_.serviceName.rfind("xnet://", 0) != 0) {
    return std::make_unique<ServiceSession>(library, lastCall_.serviceName, attach, Wait);
  }
  std::string failure;
  try {
    auto session = std::make_unique<ServiceSession>(library, lastCall_.serviceName, attach, Wait);
    if (!routeSaid_ && OnProgress) OnProgress("Conexão local ao servidor pelo protocolo xnet");
    routeSaid_ = true;
    return session;
  } catch (const ServerSilent&) {
    throw;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // A server the local protocol does not reach (a 2.x server may not answer a 3.0 client on it)
  // still listens on TCP/IP.
  lastCall_.serviceName = ServiceName(TIBProtocol::ipTCPIP, "localhost", Port, KindOf(library));
  if (OnProgress) {
    OnProgress("A conexão local pelo protocolo xnet falhou (" + failure.substr(0, failure.find('\n')) +
               "); conectando por TCP/IP a " + lastCall_.serviceName);
  }
  auto session = std::make_unique<ServiceSession>(library, lastCall_.serviceName, attach, Wait);
  localOverTcp_ = true;
  routeSaid_ = true;
  return session;
}

void FirebirdService::Run(const ParameterBlock& action, ServiceOutputCheck check) {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  session->Start(action);
  session->ReadLines([&](const std::string& line) {
    check.Note(line);
    if (OnProgress) OnProgress(line);
  });
  if (check.Failed()) throw std::runtime_error(check.Report());
}

void FirebirdService::ShutDown(ShutdownMode mode) {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  session->Start(
      ShutdownBlock(Database, mode == ShutdownMode::Full ? isc_spb_prp_sm_full : isc_spb_prp_sm_single));
  session->ReadLines([](const std::string&) {});
}

void FirebirdService::BringOnline() {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  session->Start(OnlineBlock(Database));
  session->ReadLines([](const std::string&) {});
}

ShutdownState ShutdownStateIn(const std::string& attributesLine) {
  const auto names = [&](const char* state) { return attributesLine.find(state) != std::string::npos; };
  if (names("full shutdown")) return ShutdownState::Full;
  if (names("single-user maintenance")) return ShutdownState::SingleUser;
  if (names("multi-user maintenance")) return ShutdownState::MultiUser;
  // Servers before 2.0 knew one shutdown only, closed to everyone.
  if (names("shutdown")) return ShutdownState::Full;
  return ShutdownState::Online;
}

ShutdownState FirebirdService::ReadShutdownState() {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  session->Start(HeaderStatsBlock(Database));
  std::string attributes;
  bool headerRead = false;
  session->ReadLines([&](const std::string& line) {
    headerRead = headerRead || line.find("Database header page information") != std::string::npos;
    if (line.find("Attributes") != std::string::npos) attributes = line;
  });
  if (!headerRead)
    throw std::runtime_error("O servidor não informou o cabeçalho do banco de dados " + Database);
  return ShutdownStateIn(attributes);
}

std::string FirebirdService::ServerVersion() {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  return session->QueryText(isc_info_svc_server_version);
}

std::unique_ptr<DatabaseAttachment> FirebirdService::AttachDatabase(const std::string& clientConfig) {
  Wait->RaiseIfGivenUp();
  const ClientLibrary& library = Library();
  return std::make_unique<DatabaseAttachment>(
      library,
      localOverTcp_ && Protocol == TIBProtocol::ipLocal
          ? DatabaseName(TIBProtocol::ipTCPIP, "localhost", Port, Database, KindOf(library))
          : DatabaseName(Protocol, Host, Port, Database, KindOf(library)),
      UserName, Password, clientConfig, static_cast<std::uint32_t>(Wait->Limits().connect.count()));
}

std::vector<std::string> FirebirdService::UserNames() {
  const auto session = Attach(Library());
  session->Start(DisplayUsersBlock());
  return UserNamesIn(session->QueryAll(isc_info_svc_get_users));
}

DatabasesInUse FirebirdService::InUse() {
  const auto session = Attach(Library());
  return DatabasesInUseIn(session->QueryBytes(isc_info_svc_svr_db_info));
}

void BackupService::Backup() {
  std::uint32_t optionWord = 0;
  for (BackupOption option : Options) {
    switch (option) {
      case BackupOption::boNoGarbageCollect:
        optionWord |= isc_spb_bkp_no_garbage_collect;
        break;
    }
  }
  Run(BackupStartBlock(Action(optionWord)), ServiceOutputCheck::ForBackup());
}

void RestoreService::Restore() {
  Run(RestoreStartBlock(Action(isc_spb_res_create)), ServiceOutputCheck::ForRestore());
}

}  // namespace zelvano::firebird
