/*
 * Builds what is sent to the service manager and decodes two of its answers, without making any
 * call itself. RouteTo turns protocol, port and client kind into a Route, whose one prefix goes
 * before both the service name and database paths, so both reach the same server. The attach block
 * opens the session, and each of the other blocks describes one action to start on it. The two
 * parsers walk raw answer bytes item by item and throw rather than return a partial list.
 */
#include "firebird/ServiceRequest.h"

#include <ibase.h>

#include <algorithm>
#include <stdexcept>

namespace zelvano::firebird {

namespace {

// Empty text counts as blank, because all_of holds on an empty range. The unsigned char parameter
// keeps UTF-8 bytes above 127 from turning negative and passing as blanks.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

void AddBackupFiles(ParameterBlock& block, const std::vector<std::string>& files) {
  // Each file becomes its own item, in list order; a blank entry would otherwise send an empty
  // file name.
  for (const auto& file : files) {
    if (!IsBlank(file)) block.Text(isc_spb_bkp_file, file);
  }
}

void AddVerbose(ParameterBlock& block, bool verbose) {
  if (verbose) block.Tag(isc_spb_verbose);
}

}  // namespace

std::string Route::Server(const std::string& name) const {
  // Port 0 means the port was left unset, so the message shows 3050 rather than 0.
  return host + ", porta " + std::to_string(port == 0 ? kDefaultPort : port) + " (" + means + ": " + name +
         ")";
}

Route RouteTo(TIBProtocol protocol, const std::string& host, int port, const ClientKind& client) {
  const std::string portText = std::to_string(port);
  if (protocol == TIBProtocol::ipTCPIP) {
    // Host "srv" with port 3051 gives "srv/3051:", and with port 0 gives "srv:", leaving the port
    // to the client library.
    return {host + (port != 0 ? "/" + portText : std::string()) + ":", host, port, "TCP/IP", "HOST=" + host};
  }
  // From here on the protocol is local and the host argument is ignored. Port 0 counts as the
  // default port and stays on the local routes below.
  if (port != 0 && port != kDefaultPort) {
    return {"localhost/" + portText + ":", "localhost", port, "TCP/IP",
            "HOST=LOCALHOST com PORTA=" + portText +
                ": o protocolo local só alcança o servidor da porta padrão " + std::to_string(kDefaultPort) +
                ", então TCP/IP a localhost na porta " + portText};
  }
  const std::string onDefault = "HOST=LOCALHOST na porta padrão " + std::to_string(kDefaultPort) + ": ";
  if (client.majorVersion < 3) {
    if (client.embedded)
      return {"", "este computador", port, "servidor embutido",
              onDefault + "o servidor embutido do cliente Firebird 2.x"};
    return {"", "localhost", port, "protocolo local",
            onDefault + "o protocolo local do cliente Firebird 2.x"};
  }
  // Tested before embedded: without a local transport even an embedded client goes to the running
  // server through localhost.
  if (!client.localTransport) {
    return {"localhost:", "localhost", port, "TCP/IP",
            onDefault + "o cliente Firebird 3.0 vai ao servidor em execução por TCP/IP a localhost"};
  }
  // The empty prefix leaves the bare "service_mgr", which here deliberately selects the client's
  // own engine.
  if (client.embedded)
    return {"", "este computador", port, "servidor embutido", onDefault + "o servidor embutido do cliente"};
  return {"xnet://", "localhost", port, "protocolo local xnet",
          onDefault + "o protocolo local xnet, e TCP/IP a localhost se ele não conectar"};
}

ParameterBlock AttachBlock(const std::string& userName, const std::string& password,
                           std::uint32_t connectSeconds) {
  ParameterBlock block(1);
  // The version pair has to open the block, as it tells the service manager how to read the items
  // after it.
  block.Tag(isc_spb_version).Tag(isc_spb_current_version);
  block.Text(isc_spb_user_name, userName).Text(isc_spb_password, password);
  block.CountedInt32(isc_spb_connect_timeout, connectSeconds);
  return block;
}

// The database is the source here and the files are the destination; RestoreStartBlock uses the
// same two items the other way round.
ParameterBlock BackupStartBlock(const ActionSettings& settings) {
  ParameterBlock block(2);
  block.Tag(isc_action_svc_backup).Text(isc_spb_dbname, settings.database);
  AddVerbose(block, settings.verbose);
  AddBackupFiles(block, settings.backupFiles);
  block.Int32(isc_spb_options, settings.options);
  return block;
}

ParameterBlock RestoreStartBlock(const ActionSettings& settings) {
  ParameterBlock block(2);
  block.Tag(isc_action_svc_restore);
  AddBackupFiles(block, settings.backupFiles);
  block.Text(isc_spb_dbname, settings.database);
  AddVerbose(block, settings.verbose);
  block.Int32(isc_spb_options, settings.options);
  return block;
}

ParameterBlock ShutdownBlock(const std::string& database, std::uint8_t mode) {
  ParameterBlock block(2);
  block.Tag(isc_action_svc_properties).Text(isc_spb_dbname, database);
  // The 0 is the time allowed for other attachments to leave.
  block.Byte(isc_spb_prp_shutdown_mode, mode).Int32(isc_spb_prp_attachments_shutdown, 0);
  return block;
}

ParameterBlock OnlineBlock(const std::string& database) {
  ParameterBlock block(2);
  block.Tag(isc_action_svc_properties).Text(isc_spb_dbname, database);
  block.Byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
  return block;
}

ParameterBlock HeaderStatsBlock(const std::string& database) {
  ParameterBlock block(2);
  block.Tag(isc_action_svc_db_stats).Text(isc_spb_dbname, database);
  block.Int32(isc_spb_options, isc_spb_sts_hdr_pages);
  return block;
}

ParameterBlock DisplayUsersBlock() {
  ParameterBlock block(2);
  // No user name item follows the action, so the service lists all users instead of one.
  block.Tag(isc_action_svc_display_user);
  return block;
}

std::vector<std::string> UserNamesIn(const std::string& answer) {
  std::vector<std::string> names;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(answer[at]); };
  std::size_t at = 0;
  // Running out of bytes between items also ends the list, so an empty answer gives no names.
  // DatabasesInUseIn is stricter and insists on an end mark.
  while (at < answer.size() && byte(at) != isc_info_end) {
    const unsigned char tag = byte(at++);
    std::size_t size = 4;  // isc_spb_sec_userid, isc_spb_sec_groupid, isc_spb_sec_admin: a number
    if (tag == isc_spb_sec_username || tag == isc_spb_sec_firstname || tag == isc_spb_sec_middlename ||
        tag == isc_spb_sec_lastname || tag == isc_spb_sec_groupname) {
      // Both length bytes must be present before byte() reads them, since it does no bounds check.
      if (at + 2 > answer.size())
        throw std::runtime_error("Lista de usuários do serviço do Firebird incompleta.");
      // Low byte first: 6, 0 is a length of 6, as for "SYSDBA", and 44, 1 is 44 + 256 = 300.
      size = byte(at) | (static_cast<std::size_t>(byte(at + 1)) << 8);
      at += 2;
    } else if (tag != isc_spb_sec_userid && tag != isc_spb_sec_groupid && tag != isc_spb_sec_admin) {
      // An unknown item's size is unknown too, so the walk could not find the next tag after it.
      throw std::runtime_error("Resposta inesperada do serviço do Firebird na lista de usuários (item " +
                               std::to_string(tag) + ").");
    }
    if (at + size > answer.size())
      throw std::runtime_error("Lista de usuários do serviço do Firebird incompleta.");
    // Other items are still measured and stepped over, because only their size leads to the next
    // tag.
    if (tag == isc_spb_sec_username) names.push_back(answer.substr(at, size));
    at += size;
  }
  return names;
}

DatabasesInUse DatabasesInUseIn(const std::string& answer) {
  DatabasesInUse inUse;
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(answer[at]); };
  const auto cut = [] {
    return std::runtime_error("Lista de bancos de dados em uso do servidor incompleta.");
  };
  std::size_t at = 0;
  while (at < answer.size() && byte(at) != isc_info_flag_end && byte(at) != isc_info_end) {
    const unsigned char tag = byte(at++);
    if (tag == isc_spb_num_att || tag == isc_spb_num_db) {
      if (at + 4 > answer.size()) throw cut();
      // Low byte first: 2, 1, 0, 0 is 2 + 256 = 258. The top byte is made unsigned before the
      // shift, as a value of 128 or more would not fit a signed int.
      const unsigned value =
          byte(at) | (byte(at + 1) << 8) | (byte(at + 2) << 16) | (static_cast<unsigned>(byte(at + 3)) << 24);
      // The database count is read past but not stored; the names collected below supply the list.
      if (tag == isc_spb_num_att) inUse.attachments = value;
      at += 4;
    } else if (tag == isc_spb_dbname) {
      if (at + 2 > answer.size()) throw cut();
      const std::size_t size = byte(at) | (static_cast<std::size_t>(byte(at + 1)) << 8);
      at += 2;
      if (at + size > answer.size()) throw cut();
      inUse.databases.push_back(answer.substr(at, size));
      at += size;
    } else {
      throw std::runtime_error("Resposta inesperada do servidor na lista de bancos de dados em uso (item " +
                               std::to_string(tag) + ").");
    }
  }
  // The loop also stops when the bytes run out. Reaching the end without a mark means the list may
  // lack entries, so it raises, also for an empty answer.
  if (at >= answer.size()) throw cut();
  return inUse;
}

}  // namespace zelvano::firebird
