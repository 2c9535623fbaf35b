#pragma once
// Runs one SELECT in a read-only transaction of its own and returns every row: enough for the
// system and monitoring tables (MON$ATTACHMENTS, MON$DATABASE, RDB$ tables). Columns come back
// as text (CHAR, VARCHAR, trailing blanks of CHAR removed; BLOB SUB_TYPE TEXT, such as the
// sources of procedures, up to a limit) or whole numbers (SMALLINT, INTEGER, BIGINT without
// decimals); NULL as nothing. Any other column type raises.

#include <cstddef>
#include <cstdint>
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

// Empty when the server compiles `sql`, which is prepared and never run; otherwise the server's
// refusal.
std::string CompileRefusal(DatabaseAttachment& attachment, const std::string& sql);

// Runs one statement (DDL too) in a transaction of its own and commits it. Empty when the server
// ran and committed it; otherwise the server's refusal, and nothing changed.
std::string CommittedRefusal(DatabaseAttachment& attachment, const std::string& sql);

// Runs statements (DDL too) one after another in one transaction that is rolled back at the end,
// each undone at once by a savepoint of its own, so nothing changes and no statement sees
// another's work. One transaction with savepoints costs a quarter of a transaction per statement.
class TrialRun {
 public:
  // `dialect`: the SQL dialect the statements are read in (a dialect 1 database's sources take
  // "..." as strings).
  explicit TrialRun(DatabaseAttachment& attachment, int dialect = 3);
  ~TrialRun();
  TrialRun(const TrialRun&) = delete;
  TrialRun& operator=(const TrialRun&) = delete;

  // Empty when the server runs `sql`; otherwise the server's refusal. Raises when the savepoint
  // cannot be taken or gone back to, since later statements would then see this one's work.
  std::string Refusal(const std::string& sql);

 private:
  struct Transaction;
  DatabaseAttachment& attachment_;
  int dialect_;
  std::unique_ptr<Transaction> transaction_;
};

// A cell as text: a number in decimal, NULL as empty.
std::string CellText(const Cell& cell);
// A cell as a number: text that is no number raises; NULL as 0.
std::int64_t CellInteger(const Cell& cell);

}  // namespace zelvano::firebird
