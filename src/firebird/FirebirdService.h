#pragma once
// The service components: the settings of one backup or restore and the call that runs it on
// the server through the client library that the loader finds. The settings of the last call
// stay; each operation sets them again before use.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/DatabaseAttachment.h"
#include "firebird/ServerWait.h"
#include "firebird/ServiceOutputCheck.h"
#include "firebird/ServiceRequest.h"

namespace zelvano::firebird {

class ServiceSession;

// How far ShutDown closes the database: SingleUser leaves the administrator one attachment (the
// backup's), Full leaves none.
enum class ShutdownMode { SingleUser, Full };

// The shutdown state the database's header records.
enum class ShutdownState { Online, MultiUser, SingleUser, Full };

// The state that the "Attributes" line of a header report names ("force write, full shutdown").
ShutdownState ShutdownStateIn(const std::string& attributesLine);
// The state recorded in the first bytes of a database file (its header page), as Firebird 1.5 to
// 3.0 write it; nothing when the bytes are no such header.
std::optional<ShutdownState> ShutdownStateInHeaderPage(const std::string& bytes);

// The backup's options, named as the backup component names them.
enum class BackupOption { boNoGarbageCollect };

// The restore's options: NoValidity leaves out the NOT NULL of columns and domains and the
// domains' CHECK (a NULL under NOT NULL stops the restore otherwise); MetadataOnly restores no data.
enum class RestoreOption { NoValidity, MetadataOnly };

class FirebirdService {
 public:
  using ProgressHandler = std::function<void(const std::string& line)>;

  explicit FirebirdService(ClientLibraryLoader& clientLibraryLoader)
      : clientLibraryLoader_(clientLibraryLoader) {}

  TIBProtocol Protocol = TIBProtocol::ipTCPIP;
  std::string Host;
  int Port = 3050;
  std::string UserName;
  std::string Password;
  std::string Database;
  std::vector<std::string> BackupFiles;
  bool Verbose = true;
  ProgressHandler OnProgress;
  // The bounds of every wait on the server, shared by the services of one operation.
  std::shared_ptr<ServerWait> Wait = std::make_shared<ServerWait>();

  // What the last call went through: the client library (its full path, or the plain name the
  // system's search resolved) and the service name it attached to. Empty before the first call.
  struct Call {
    std::string clientLibrary;
    std::string serviceName;
  };
  const Call& LastCall() const { return lastCall_; }

  // Shuts `Database` down. Fails at once when anyone is attached; nobody's work is ended.
  void ShutDown(ShutdownMode mode);
  void BringOnline();
  // Read back from the database's header through the server, without attaching to the database.
  ShutdownState ReadShutdownState();
  // The server's version text ("LI-V3.0.11.33637 Firebird 3.0").
  std::string ServerVersion();
  // An attachment to `Database` on the same server, as the administrator. `clientConfig`: lines
  // of firebird.conf that the client applies to this attachment alone.
  std::unique_ptr<DatabaseAttachment> AttachDatabase(const std::string& clientConfig = {});
  // The user names of the server's security database, through the service manager.
  std::vector<std::string> UserNames();
  // What the server has open now: also a database in shutdown, held by a service still running.
  DatabasesInUse InUse();

 protected:
  // Attaches, starts `action`, reads every line to the end, detaches. Throws the library's
  // error text, or the output's failure lines when the output says the action failed.
  void Run(const ParameterBlock& action, ServiceOutputCheck check);
  ActionSettings Action(std::uint32_t optionWord) const;

 private:
  // The library the loader finds now and the route to the server for it, kept as LastCall; the
  // first call of the local protocol logs the route.
  const ClientLibrary& Library();
  // Attaches to the service manager of the route. The local protocol (xnet) that fails to connect
  // is tried once more as TCP/IP to localhost on the same port, which the calls then keep.
  std::unique_ptr<ServiceSession> Attach(const ClientLibrary& library);
  ClientKind KindOf(const ClientLibrary& library) const;
  Route LocalOverTcp() const;

  ClientLibraryLoader& clientLibraryLoader_;
  Call lastCall_;
  Route route_;
  bool localOverTcp_ = false;  // the local protocol failed: localhost over TCP/IP instead
  bool routeSaid_ = false;
};

// What `read` reads through an attachment to `service`'s database, detached before this returns,
// so that nothing holds the database once it has been read.
template <class Read>
auto ReadDatabase(FirebirdService& service, Read&& read) {
  const auto attachment = service.AttachDatabase();
  return std::forward<Read>(read)(*attachment);
}

class BackupService : public FirebirdService {
 public:
  using FirebirdService::FirebirdService;
  std::vector<BackupOption> Options;
  // Returns when the server's backup service has finished.
  void Backup();
};

class RestoreService : public FirebirdService {
 public:
  using FirebirdService::FirebirdService;
  std::vector<RestoreOption> Options;
  // Returns when the server's restore service has finished. It only creates: an existing
  // database is never replaced.
  void Restore();
};

}  // namespace zelvano::firebird
