#pragma once
// Runs one SELECT in a read-only transaction of its own and returns every row: enough for the
// system and monitoring tables (MON$ATTACHMENTS, MON$DATABASE, RDB$ tables). Columns come back
// as text (CHAR, VARCHAR; trailing blanks of CHAR removed) or whole numbers (SMALLINT, INTEGER,
// BIGINT without decimals); NULL as nothing. Any other column type raises.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::firebird {

using Cell = std::variant<std::monostate, std::string, std::int64_t>;
using Row = std::vector<Cell>;

std::vector<Row> ReadOnlyQuery(DatabaseAttachment& attachment, const std::string& sql);

// A cell as text: a number in decimal, NULL as empty.
std::string CellText(const Cell& cell);
// A cell as a number: text that is no number raises; NULL as 0.
std::int64_t CellInteger(const Cell& cell);

}  // namespace zelvano::firebird
