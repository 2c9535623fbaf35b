#pragma once
// Runs one SELECT in a read-only transaction of its own and returns every row: enough for the
// system and monitoring tables (MON$ATTACHMENTS, MON$DATABASE, RDB$ tables). Columns come back
// as text (CHAR, VARCHAR, trailing blanks of CHAR removed; BLOB SUB_TYPE TEXT, such as the
// sources of procedures, up to a limit) or whole numbers (SMALLINT, INTEGER, BIGINT without
// decimals); NULL as nothing. Any other column type raises. Each call waits on the server as the
// attachment's calls do: a server silent past the limit raises ServerSilent once the operator asks.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
// The same, row by row as the server sends them, until `onRow` returns false or the rows end: for
// a table too large to hold. Closing the statement ends the server's work on the rest.
void ReadRows(DatabaseAttachment& attachment, const std::string& sql, const std::function<bool(Row)>& onRow,
              std::size_t textBlobLimit = kTextBlobLimit);

// The refusals below are the server's text, empty when it took the statement: an expected answer
// of a trial, not a failure (a call that fails otherwise, or a silent server, still raises).

// Empty when the server compiles `sql`, which is prepared and never run; otherwise the server's
// refusal.
[[nodiscard]] std::string CompileRefusal(DatabaseAttachment& attachment, const std::string& sql);

// Empty when the server reads the first row `sql` gives (prepared, run, one row fetched, whatever
// its columns' types); otherwise the server's refusal.
[[nodiscard]] std::string FirstRowRefusal(DatabaseAttachment& attachment, const std::string& sql);

// Runs one statement (DDL too) in a transaction of its own and commits it. Empty when the server
// ran and committed it; otherwise the server's refusal, and nothing changed.
[[nodiscard]] std::string CommittedRefusal(DatabaseAttachment& attachment, const std::string& sql);

// Runs statements (DDL too) in transactions that are prepared and then rolled back, so nothing
// changes. A DDL statement only records the change: the server compiles what it touches (the
// object's stored form, the tables, procedures and functions that form reads) in the work it
// defers to the commit, which the prepare of a two-phase commit runs while the transaction can
// still be rolled back.
class TrialRun {
 public:
  // `dialect`: the SQL dialect the statements are read in (a dialect 1 database's sources take
  // "..." as strings).
  explicit TrialRun(DatabaseAttachment& attachment, int dialect = 3);

  // Empty when the server runs and would commit `sql`, in a transaction of its own; otherwise the
  // server's refusal.
  [[nodiscard]] std::string Refusal(const std::string& sql);

  // Refusal of each statement. First all in one transaction, prepared once (each transaction
  // forces writes to the disk, 30 ms apiece here); what that refuses, alone. For statements that
  // leave the database as it was, such as objects altered to their own definitions: one that
  // passes together would pass alone.
  [[nodiscard]] std::vector<std::string> Refusals(const std::vector<std::string>& statements);

 private:
  DatabaseAttachment& attachment_;
  int dialect_;
};

// A cell as text: a number in decimal, NULL as empty.
std::string CellText(const Cell& cell);
// A cell as a number: text that is no number raises; NULL as 0.
std::int64_t CellInteger(const Cell& cell);

}  // namespace zelvano::firebird
