#pragma once
// Runs one SELECT in a read-only transaction of its own and returns every row: enough for the
// system and monitoring tables (MON$ATTACHMENTS, MON$DATABASE, RDB$ tables). Columns come back
// as text (CHAR, VARCHAR, trailing blanks of CHAR removed; BLOB SUB_TYPE TEXT, such as the
// sources of procedures, up to a limit) or whole numbers (SMALLINT, INTEGER, BIGINT without
// decimals); NULL as nothing. Any other column type raises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::firebird {

using Cell = std::variant<std::monostate, std::string, std::int64_t>;
using Row = std::vector<Cell>;

// Text BLOBs longer than this are cut to it (at a whole UTF-8 character): a source that long is
// not something to read whole for a check.
constexpr std::size_t kTextBlobLimit = std::size_t{1} << 20;

std::vector<Row> ReadOnlyQuery(DatabaseAttachment& attachment, const std::string& sql,
                               std::size_t textBlobLimit = kTextBlobLimit);

// Empty when the server compiles `sql`, which is prepared and never run; otherwise the server's
// refusal.
std::string CompileRefusal(DatabaseAttachment& attachment, const std::string& sql);

// Empty when the server runs `sql` (DDL too) in a transaction of its own; otherwise the server's
// refusal. The transaction is rolled back either way, so nothing changes. `dialect`: the SQL
// dialect `sql` is read in (a dialect 1 database's sources take "..." as strings).
std::string RolledBackRefusal(DatabaseAttachment& attachment, const std::string& sql, int dialect = 3);

// A cell as text: a number in decimal, NULL as empty.
std::string CellText(const Cell& cell);
// A cell as a number: text that is no number raises; NULL as 0.
std::int64_t CellInteger(const Cell& cell);

}  // namespace zelvano::firebird
