#pragma once
// How a finding names one row of a table for the operator: by its primary key's columns, or,
// where the table has none, by RDB$DB_KEY in hexadecimal.

#include <map>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"
#include "firebird/ReadOnlyQuery.h"

namespace zelvano::operations {

struct RowKey {
  std::string sql;  // the select-list items that read the key as raw bytes, each ending in ", "
  std::vector<std::string> names;  // the key's columns; empty: RDB$DB_KEY
};

// Each table's primary key; a table missing here has none.
std::map<std::string, RowKey> PrimaryKeys(firebird::DatabaseAttachment& attachment);

// The key of `table` from `keys`, RDB$DB_KEY for a table without a primary key.
RowKey KeyOf(const std::map<std::string, RowKey>& keys, const std::string& table);

// "ID = 2", "A = 1, B = X", "RDB$DB_KEY = 0x8000000001000000" from the first cells of `row`, read
// through RowKey::sql; a key's own bytes above 127 read as '?'.
std::string KeyText(const std::vector<std::string>& names, const firebird::Row& row);

}  // namespace zelvano::operations
