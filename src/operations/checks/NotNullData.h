#pragma once
// A 2.x server keeps NULL in a NOT NULL column where the column was added NOT NULL over existing
// rows, or its flag (or its domain's) was set in the system tables over NULLs; Firebird 3.0's
// restore stops on the first such value. Found before BACKUP, with the SQL that mends each
// column; after a restore without the validity conditions, the rows to mend and the statements
// that put the conditions back.

#include <chrono>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"
#include "operations/checks/RowKey.h"

namespace zelvano::operations {

// A column of a table that must hold a value: NOT NULL of its own or through its domain.
struct NotNullColumn {
  std::string table;
  std::string column;
  std::string domain;       // the named domain that says NOT NULL; empty when the column itself says it
  std::string fill;         // the value the mending UPDATE writes: the default, or the type's zero
  bool leadsIndex = false;  // the first column of an active index: a NULL is found through it
};

// Every such column of the database's tables (views, external and computed columns left out).
std::vector<NotNullColumn> NotNullColumns(firebird::DatabaseAttachment& attachment);

// The value a mending UPDATE writes into a column of RDB$FIELD_TYPE `fieldType`: `defaultSource`
// ("DEFAULT 7") without its keyword when there is one, otherwise 0, '' or the first day of 1900.
std::string FillValue(int fieldType, const std::string& defaultSource);

// The first `rows` rows of `table` with NULL in any of `columns`: the key's cells, then 1 or 0
// per column (NULL there or not).
std::string NullRowsQuery(const std::string& table, const RowKey& key,
                          const std::vector<std::string>& columns, int rows);

// One UPDATE for the columns of one table: UPDATE "T" SET "A" = coalesce("A", <fill>), ... WHERE
// "A" IS NULL OR ...; the server checks every NOT NULL of a row it updates, so one column at a
// time would fail on a row with NULL in another.
std::string MendingUpdate(const std::vector<NotNullColumn>& columns);

// What sets the column's NOT NULL on 3.0: ALTER DOMAIN "D" SET NOT NULL through its domain,
// otherwise ALTER TABLE "T" ALTER "C" SET NOT NULL.
std::string SetNotNullStatement(const NotNullColumn& column);

// A column found holding NULL, with the key of one such row.
struct NullExample {
  NotNullColumn column;
  std::string example;  // "ID = 2"
};

// "T: NULL em colunas NOT NULL: A (exemplo: ID = 2), B pelo domínio D (exemplo: ID = 1); ..."
// with the mending SQL, for the columns of one table.
std::string NullFinding(const std::vector<NullExample>& examples);

struct NullsFound {
  std::vector<std::string> findings;  // NullFinding per table that holds a NULL under NOT NULL
  std::vector<std::string> unread;    // tables not read before the time ran out
};

// One row with NULL for each NOT NULL column that has one: per table one scan for the columns
// that lead no index (and one more per column found, for the others), one indexed look-up for
// each column that leads one; tables one after another until `limit` has passed.
NullsFound NullsUnderNotNull(firebird::DatabaseAttachment& attachment,
                             std::chrono::milliseconds limit = std::chrono::seconds(3));

// What a restore without validity leaves out, read from a database that has it (a copy of the
// same metadata): ALTER DOMAIN ... ADD CHECK for each domain's check, then ALTER DOMAIN ... SET
// NOT NULL for each such domain and SetNotNullStatement for each column, once each.
std::vector<std::string> ValidityStatements(firebird::DatabaseAttachment& attachment);

// Per table of `columns` that still holds NULL in them: a line naming each such column, how many
// rows and the first `rows` keys, with the UPDATE that mends them.
std::vector<std::string> NullRowLines(firebird::DatabaseAttachment& attachment,
                                      const std::vector<NotNullColumn>& columns, int rows = 20);

}  // namespace zelvano::operations
