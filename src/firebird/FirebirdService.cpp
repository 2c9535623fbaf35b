/*
 * Runs Firebird service-manager operations, opening a session for each call and reading its output
 * or its answer to a query. Library has to run before Attach, because it sets the route that
 * Attach reads. Once xnet has failed and TCP/IP has worked, the object remembers it, and later
 * calls, database attachments included, follow that switch.
 */
#include "firebird/FirebirdService.h"

#include <cstdint>
#include <cstring>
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

Route FirebirdService::LocalOverTcp() const {
  Route route = RouteTo(TIBProtocol::ipTCPIP, "localhost", Port, {});
  route.why = "HOST=LOCALHOST: o protocolo local xnet não conectou, então TCP/IP a localhost";
  return route;
}

const ClientLibrary& FirebirdService::Library() {
  // Debian's Firebird 3.0 server stops (a failed assertion) on a longer login name.
  constexpr std::size_t kLongestUserName = 31;
  // The size is in bytes, so an accented letter in UTF-8 takes two of the 31. A longer name is
  // refused before any library is searched for.
  if (UserName.size() > kLongestUserName) {
    throw std::runtime_error("O usuário " + UserName + " (USUARIO do zelvano3.ini) tem " +
                             std::to_string(UserName.size()) + " bytes, e o Firebird aceita até " +
                             std::to_string(kLongestUserName) + "; nada foi enviado ao servidor.");
  }
  const ClientLibrary& library = clientLibraryLoader_.Current();
  // Worked out again on every call, since it depends on the settings and on the library just
  // found, and both may have changed.
  route_ = RouteTo(Protocol, Host, Port, KindOf(library));
  // Without this the fresh route would go back to xnet, and each call would fail there first.
  if (localOverTcp_ && route_.prefix == "xnet://") route_ = LocalOverTcp();
  // Recorded before attaching, so LastCall also describes a call whose attach fails.
  lastCall_ = {library.Path(), route_.ServiceName()};
  // HOST=LOCALHOST leaves the route to the program: the log says which one and why.
  if (!routeSaid_ && Protocol == TIBProtocol::ipLocal && OnProgress) {
    OnProgress("Rota até o servidor: " + route_.ServiceName() + " e " + route_.DatabaseName(Database) + " (" +
               route_.why + ")");
  }
  routeSaid_ = true;
  return library;
}

std::unique_ptr<ServiceSession> FirebirdService::Attach(const ClientLibrary& library) {
  const ParameterBlock attach =
      AttachBlock(UserName, Password, static_cast<std::uint32_t>(Wait->Limits().connect.count()));
  // Reads route_ when it runs, not when it is defined: the second use below attaches to the TCP/IP
  // route set in between, with the same login and timeout block.
  const auto open = [&] {
    return std::make_unique<ServiceSession>(library, route_.ServiceName(),
                                            route_.Server(route_.ServiceName()), attach, Wait);
  };
  if (route_.prefix != "xnet://") return open();
  std::string failure;
  try {
    return open();
  } catch (const ServerSilent&) {
    // A server given up on is not tried again by another way. This handler has to stay ahead of
    // the general one, which leads to the second attempt.
    throw;
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // A server the local protocol does not reach (a 2.x server may not answer a 3.0 client on it)
  // still listens on TCP/IP.
  route_ = LocalOverTcp();
  lastCall_.serviceName = route_.ServiceName();
  if (OnProgress) {
    // Drops the first line of the error. Text without a line break is kept whole, because npos + 1
    // wraps to 0.
    OnProgress("A conexão local pelo protocolo xnet falhou (" + failure.substr(failure.find('\n') + 1) +
               "); conectando por TCP/IP a " + lastCall_.serviceName);
  }
  auto session = open();
  // Set only after the TCP/IP attach has worked. If that fails too, the exception leaves first and
  // the next call begins with xnet again.
  localOverTcp_ = true;
  return session;
}

// The check is taken by value and gathers the lines of this run alone. It is asked for its verdict
// after the last line, so the progress handler has received the whole output before a failure is
// thrown.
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
  // The lines are not used, but they are read to the end so that the caller does not go on while
  // the action is still reporting.
  session->ReadLines([](const std::string&) {});
}

void FirebirdService::BringOnline() {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  session->Start(OnlineBlock(Database));
  session->ReadLines([](const std::string&) {});
}

// Looks for phrases anywhere in the line, so other attributes do not matter: "force write,
// single-user maintenance" gives SingleUser. Text with none of the phrases, even an empty one,
// gives Online, so the caller must know that a header was really read.
ShutdownState ShutdownStateIn(const std::string& attributesLine) {
  const auto names = [&](const char* state) { return attributesLine.find(state) != std::string::npos; };
  if (names("full shutdown")) return ShutdownState::Full;
  if (names("single-user maintenance")) return ShutdownState::SingleUser;
  if (names("multi-user maintenance")) return ShutdownState::MultiUser;
  // Servers before 2.0 knew one shutdown only, closed to everyone.
  if (names("shutdown")) return ShutdownState::Full;
  return ShutdownState::Online;
}

std::optional<ShutdownState> ShutdownStateInHeaderPage(const std::string& bytes) {
  // The page's type, the version of its layout and its flags, in the machine's byte order.
  constexpr std::size_t kOdsVersion = 18;
  constexpr std::size_t kFlags = 42;
  // The last field read ends at byte 44; anything shorter is refused before the reads below could
  // run past its end.
  if (bytes.size() < kFlags + 2 || bytes[0] != 1) return std::nullopt;
  // Copies the bytes instead of casting the pointer, which would break the aliasing and alignment
  // rules.
  const auto word = [&](std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
  };
  // The top bit is not part of the number: 0x800B gives 11.
  const int major = word(kOdsVersion) & 0x7FFF;
  const std::uint16_t flags = word(kFlags);
  // This layout is read by one bit only, so a closed database is Full, as with the bare word
  // "shutdown" in the report.
  if (major == 10) return (flags & 0x80) != 0 ? ShutdownState::Full : ShutdownState::Online;
  if (major != 11 && major != 12) return std::nullopt;
  // The two bits are read as a pair, because each has another meaning alone: flags 0x1082 leave
  // 0x1080, SingleUser, while 0x1002 leave 0x1000, Full. Testing them one by one would confuse
  // these states.
  switch (flags & 0x1080) {
    case 0x1080:
      return ShutdownState::SingleUser;
    case 0x1000:
      return ShutdownState::Full;
    case 0x0080:
      return ShutdownState::MultiUser;
    default:
      return ShutdownState::Online;
  }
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
  // An online database may have no attribute to show, so a missing "Attributes" line is accepted.
  // A missing header is not: it would otherwise pass for Online.
  if (!headerRead)
    throw std::runtime_error("O servidor não informou o cabeçalho do banco de dados " + Database);
  return ShutdownStateIn(attributes);
}

std::string FirebirdService::ServerVersion() {
  const ClientLibrary& library = Library();
  const auto session = Attach(library);
  return session->QueryText(isc_info_svc_server_version);
}

// Does not go through Attach, so a failed xnet connection is thrown as it is; TCP/IP is used in
// its place only when an earlier service call made the switch. Sharing Wait means that a server
// given up on here is given up for the service calls too.
std::unique_ptr<DatabaseAttachment> FirebirdService::AttachDatabase(const std::string& clientConfig) {
  Wait->RaiseIfGivenUp();
  const ClientLibrary& library = Library();
  const std::string name = route_.DatabaseName(Database);
  return std::make_unique<DatabaseAttachment>(library, name, UserName, Password, clientConfig,
                                              route_.Server(name), Wait);
}

std::vector<std::string> FirebirdService::UserNames() {
  const auto session = Attach(Library());
  session->Start(DisplayUsersBlock());
  return UserNamesIn(session->QueryAll(isc_info_svc_get_users));
}

// A query answered by the service manager itself; no action is started, so there are no lines to
// read.
DatabasesInUse FirebirdService::InUse() {
  const auto session = Attach(Library());
  return DatabasesInUseIn(session->QueryBytes(isc_info_svc_svr_db_info));
}

void BackupService::Backup() {
  // Options are joined as bits: none leaves 0, and a repeated one changes nothing.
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
  // The create bit is set before the options are read, and they can only add bits, so it is sent
  // even with an empty list.
  std::uint32_t optionWord = isc_spb_res_create;
  for (RestoreOption option : Options) {
    switch (option) {
      case RestoreOption::NoValidity:
        optionWord |= isc_spb_res_no_validity;
        break;
      case RestoreOption::MetadataOnly:
        optionWord |= isc_spb_res_metadata_only;
        break;
    }
  }
  Run(RestoreStartBlock(Action(optionWord)), ServiceOutputCheck::ForRestore());
}

}  // namespace zelvano::firebird
