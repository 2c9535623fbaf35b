/*
 * Lists the text columns in NONE from the system tables, then reads a few rows of each until one
 * holds a byte above 127. The primary keys are read once, beforehand, so that each hit can name
 * its row.
 */
#include "operations/NoneText.h"

#include <algorithm>

#include "firebird/ReadOnlyQuery.h"
#include "operations/Recompile.h"
#include "operations/RowKey.h"

namespace zelvano {

namespace {

// The cast matters where char is signed: there such bytes are negative and would never exceed 127.
bool HasHighByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

}  // namespace

NoneTextSample NoneTextColumns(firebird::DatabaseAttachment& attachment, int rows,
                               std::chrono::milliseconds limit) {
  // Set before the column list is read, so that query uses up part of the limit too.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A column without a character set of its own takes the database's, NONE when it has none.
  const auto columns = firebird::ReadOnlyQuery(
      attachment,
      "select r.rdb$relation_name, rf.rdb$field_name from rdb$relations r join rdb$relation_fields rf on "
      "rf.rdb$relation_name = r.rdb$relation_name join rdb$fields f on f.rdb$field_name = "
      "rf.rdb$field_source "
      "cross join rdb$database d where r.rdb$view_blr is null and r.rdb$external_file is null and "
      "coalesce(r.rdb$system_flag, 0) = 0 and f.rdb$computed_blr is null and (f.rdb$field_type in (14, 37) "
      "or (f.rdb$field_type = 261 and f.rdb$field_sub_type = 1)) and coalesce(f.rdb$character_set_id, "
      "(select s.rdb$character_set_id from rdb$character_sets s where s.rdb$character_set_name = "
      "d.rdb$character_set_name), 0) = 0 order by 1, rf.rdb$field_position");
  const auto keys = PrimaryKeys(attachment);
  NoneTextSample sample;
  sample.total = static_cast<int>(columns.size());
  for (const auto& column : columns) {
    // Tested only between columns: a query under way is not cut short and may overrun the limit.
    // Stopping here leaves sampled below total.
    if (std::chrono::steady_clock::now() >= deadline) break;
    ++sample.sampled;
    const std::string table = firebird::CellText(column[0]);
    const std::string name = firebird::CellText(column[1]);
    const RowKey rowKey = KeyOf(keys, table);
    // Bytes as they are (OCTETS), whatever the connection's character set.
    for (const auto& row : firebird::ReadOnlyQuery(
             attachment, "select first " + std::to_string(rows) + " " + rowKey.sql + "cast(substring(" +
                             Quoted(name) + " from 1 for 1000) as varchar(1000) character set octets) from " +
                             Quoted(table) + " where " + Quoted(name) + " is not null")) {
      // The key's columns come first in the select, so the text is the last cell.
      if (!HasHighByte(firebird::CellText(row.back()))) continue;
      sample.columns.push_back(table + "." + name + " (exemplo: " + KeyText(rowKey.names, row) + ")");
      // One example is enough to list the column.
      break;
    }
  }
  return sample;
}

}  // namespace zelvano
