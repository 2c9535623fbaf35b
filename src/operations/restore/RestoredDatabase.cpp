/*
 * Attaches to a restored database to read its state from the server's monitoring table, and drops
 * databases through an attachment too. Nothing is kept between calls: the service passed in gives
 * the path and the attachment, and `local` says whether the file system here may be asked as well.
 */
#include "operations/restore/RestoredDatabase.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "firebird/ReadOnlyQuery.h"
#include "operations/PathChecks.h"
#include "platform/Files.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

// The major on-disk structure each server version writes.
int OdsOfServer(int serverMajor) {
  // Every version from 4 up shares 13, since only the major number is compared.
  if (serverMajor >= 4) return 13;
  if (serverMajor == 3) return 12;
  return 11;
}

}  // namespace

bool IsLocalServer(const firebird::FirebirdService& service) {
  if (service.Protocol == firebird::TIBProtocol::ipLocal) return true;
  const std::string& host = service.Host;
  // Plain text comparison with no name lookup: this machine's own network name counts as remote.
  return text::EqualsIgnoringAsciiCase(host, "localhost") || host == "127.0.0.1" || host == "::1";
}

bool SaysDatabaseCreated(const std::string& line) {
  return line.find("created database") != std::string::npos;
}

void CheckRestoredDatabase(firebird::RestoreService& restore, bool local) {
  const std::string& database = restore.Database;
  if (local && !platform::IsFile(database)) {
    throw std::runtime_error("O restore não criou o banco de dados " + database + ".");
  }
  std::unique_ptr<firebird::DatabaseAttachment> attachment;
  try {
    attachment = restore.AttachDatabase();
  } catch (const firebird::ServerSilent&) {
    // Passed on with its own type, so a silent server is not reported as a database that does not
    // open.
    throw;
  } catch (const std::exception& error) {
    throw std::runtime_error("O servidor não abre o banco de dados restaurado " + database + ":\n" +
                             error.what());
  }
  const auto rows =
      firebird::ReadOnlyQuery(*attachment, "select mon$shutdown_mode, mon$ods_major from mon$database");
  if (rows.size() != 1)
    throw std::runtime_error("O servidor não informou o estado do banco de dados " + database + ".");
  // Mode 0 means online; a restore that stopped midway can leave the database shut down.
  if (const auto mode = firebird::CellInteger(rows[0][0]); mode != 0) {
    throw std::runtime_error("O banco de dados restaurado " + database +
                             " ficou fora de uso (shutdown, modo " + std::to_string(mode) +
                             "): o restore não terminou.");
  }
  const std::string version = restore.ServerVersion();
  // A server of major version 3 expects 12, so a database with 11 is refused here.
  const int expected = OdsOfServer(firebird::ClientLibrary::MajorVersionOf(version));
  if (const auto ods = firebird::CellInteger(rows[0][1]); ods != expected) {
    throw std::runtime_error("O banco de dados restaurado " + database + " tem a estrutura (ODS) " +
                             std::to_string(ods) + ", e o servidor (" + version + ") usa a " +
                             std::to_string(expected) + ".");
  }
}

text::Refusal RemoveDatabase(firebird::RestoreService& restore, bool local) {
  std::string reason;
  try {
    restore.AttachDatabase()->Drop();
    return {};
  } catch (const std::exception& error) {
    reason = error.what();
  }
  if (!local) return text::Refusal(reason);
  std::error_code error;
  // The file itself, not a link that leads to it.
  std::filesystem::remove(platform::ToPath(FileBehindLinks(restore.Database)), error);
  if (error) return text::Refusal(reason + "\n" + platform::ErrorCodeText(error));
  // Removing a missing file is no error, so whether something is still there decides: a database
  // already gone counts as removed even though the drop failed.
  return Exists(restore.Database) ? text::Refusal(reason) : text::Refusal();
}

}  // namespace zelvano::operations
