/*
 * Lists who else is connected to the attached database, one text per connection. It first reads
 * which columns this server's monitoring table has, then builds a query that names only those,
 * since a missing column would make the whole query fail. Each row then becomes a line for the
 * operator.
 */
#include "operations/backup/OtherAttachments.h"

#include <set>

#include "firebird/ReadOnlyQuery.h"

namespace zelvano::operations {

namespace {

// Firebird 2.x lists neither the machine's name nor which connections are its own workers.
std::set<std::string> MonitoringColumns(firebird::DatabaseAttachment& attachment) {
  std::set<std::string> columns;
  // Firebird pads system names with blanks; without the trim the lookups by exact name would find
  // nothing.
  for (const auto& row : firebird::ReadOnlyQuery(attachment,
                                                 "select trim(rdb$field_name) from rdb$relation_fields where "
                                                 "rdb$relation_name = 'MON$ATTACHMENTS'")) {
    columns.insert(firebird::CellText(row[0]));
  }
  return columns;
}

// The row holds user, address, machine and program, in that order. A part with no text is left out
// with its label, so user ANA with only a program P gives "usuário ANA, programa P".
std::string Described(const firebird::Row& row) {
  std::string text = "usuário " + firebird::CellText(row[0]);
  const std::string address = firebird::CellText(row[1]);
  const std::string machine = firebird::CellText(row[2]);
  const std::string program = firebird::CellText(row[3]);
  if (!address.empty()) text += ", endereço " + address;
  if (!machine.empty()) text += ", máquina " + machine;
  if (!program.empty()) text += ", programa " + program;
  return text;
}

}  // namespace

std::vector<std::string> OtherAttachments(firebird::DatabaseAttachment& attachment) {
  const auto columns = MonitoringColumns(attachment);
  // A missing column is replaced by a null, so the row keeps its four positions and Described can
  // read them by index.
  const std::string machine =
      columns.count("MON$REMOTE_HOST") ? "mon$remote_host" : "cast(null as varchar(1))";
  const std::string process =
      columns.count("MON$REMOTE_PROCESS") ? "mon$remote_process" : "cast(null as varchar(1))";
  // A null flag counts as 0, so such a connection is listed rather than taken for a worker of the
  // server.
  const std::string ownWorkers =
      columns.count("MON$SYSTEM_FLAG") ? " and coalesce(mon$system_flag, 0) = 0" : "";
  std::vector<std::string> others;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment, "select trim(mon$user), mon$remote_address, " + machine + ", " + process +
                           " from mon$attachments where mon$attachment_id <> current_connection" +
                           ownWorkers + " order by mon$attachment_id")) {
    others.push_back(Described(row));
  }
  return others;
}

}  // namespace zelvano::operations
