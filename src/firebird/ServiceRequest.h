#pragma once
// What the program says to the service manager: the service name by protocol and client, and
// the attach and start parameter blocks of the backup and restore actions.

#include <cstdint>
#include <string>
#include <vector>

#include "firebird/ParameterBlock.h"

namespace zelvano::firebird {

// The connection protocols the program uses.
enum class TIBProtocol { ipLocal, ipTCPIP };

struct ClientKind {
  int majorVersion = 0;
  bool embedded = false;
  bool localTransport = false;  // the system has a local transport to a running server
};

// The port a server listens on when firebird.conf does not say otherwise.
constexpr int kDefaultPort = 3050;

// Where the program attaches on one server, and why there.
struct Route {
  std::string prefix;  // what goes before "service_mgr" or a database's path
  std::string host;    // the server's host, as the operator reads it
  int port = kDefaultPort;
  std::string means;  // "TCP/IP", "protocolo local", ...
  std::string why;    // why this route, in the operator's words

  std::string ServiceName() const { return prefix + "service_mgr"; }
  std::string DatabaseName(const std::string& path) const { return prefix + path; }
  // Which server `name` reaches, for a message: "localhost, porta 3051 (TCP/IP: localhost/3051:service_mgr)".
  std::string Server(const std::string& name) const;
};

// ipTCPIP: host, "/" and port (left out when 0), ":". ipLocal on the default port (or 0): a 2.x
// client's bare name (2.x clients never get a URL form); a 3.0 or later client is sent to the
// running server explicitly ("xnet://" where there is a local transport, loopback elsewhere),
// because given a bare name it would run the service in an engine inside this process. ipLocal on
// another port: TCP/IP to localhost on that port, since the local protocols reach only the server
// of the default port.
Route RouteTo(TIBProtocol protocol, const std::string& host, int port, const ClientKind& client);

// `connectSeconds`: how long the client waits for the server to answer the connection.
ParameterBlock AttachBlock(const std::string& userName, const std::string& password,
                           std::uint32_t connectSeconds);

struct ActionSettings {
  std::string database;
  std::vector<std::string> backupFiles;
  bool verbose = true;
  std::uint32_t options = 0;
};

ParameterBlock BackupStartBlock(const ActionSettings& settings);
ParameterBlock RestoreStartBlock(const ActionSettings& settings);

// Shuts the database down to `mode` (isc_spb_prp_sm_single or isc_spb_prp_sm_full), failing at
// once, without waiting or ending anyone's work, when another attachment is open.
ParameterBlock ShutdownBlock(const std::string& database, std::uint8_t mode);
// Brings the database back online (isc_spb_prp_sm_normal).
ParameterBlock OnlineBlock(const std::string& database);
// The database's header page as the server reads it from the file (also when it is shut down).
ParameterBlock HeaderStatsBlock(const std::string& database);
// Every user of the server's security database (isc_action_svc_display_user).
ParameterBlock DisplayUsersBlock();
// The user names in the service's answer to that action (isc_info_svc_get_users, after its
// item and length), in the order given. Raises on an item it does not know.
std::vector<std::string> UserNamesIn(const std::string& answer);

// What the server has open, as the service manager tells (isc_info_svc_svr_db_info).
struct DatabasesInUse {
  unsigned attachments = 0;
  std::vector<std::string> databases;
};
// The answer after its item: the counts and each database's name, up to isc_info_flag_end.
// Raises on an item it does not know or an answer cut short.
DatabasesInUse DatabasesInUseIn(const std::string& answer);

}  // namespace zelvano::firebird
