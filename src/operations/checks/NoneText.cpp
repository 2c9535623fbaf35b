#include "operations/checks/NoneText.h"

#include <algorithm>
#include <map>

#include "firebird/ReadOnlyQuery.h"
#include "firebird/SqlName.h"
#include "operations/checks/RowKey.h"

namespace zelvano::operations {

namespace {

bool HasHighByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

}  // namespace

NoneTextSample NoneTextColumns(firebird::DatabaseAttachment& attachment, std::chrono::milliseconds limit) {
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
  std::map<std::string, std::vector<std::string>> tables;
  for (const auto& column : columns)
    tables[firebird::CellText(column[0])].push_back(firebird::CellText(column[1]));
  const auto keys = PrimaryKeys(attachment);
  NoneTextSample sample;
  sample.total = static_cast<int>(columns.size());
  std::size_t tablesLeft = tables.size();
  for (const auto& entry : tables) {
    // Named, not bound: the row handler below captures them.
    const std::string& table = entry.first;
    const std::vector<std::string>& names = entry.second;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // Each table gets an equal share of the time left: a small one hands what it does not use on.
    const auto tableDeadline = now + (deadline - now) / tablesLeft--;
    const RowKey rowKey = KeyOf(keys, table);
    const std::size_t keyColumns = std::max<std::size_t>(rowKey.names.size(), 1);
    // One pass over the whole table for all its columns, as bytes (OCTETS), whatever the
    // connection's character set; the first 1000 bytes of each value.
    std::string sql = "select " + rowKey.sql;
    for (std::size_t i = 0; i < names.size(); ++i) {
      sql += std::string(i ? ", " : "") + "cast(substring(" + firebird::Quoted(names[i]) +
             " from 1 for 1000) as varchar(1000) character set octets)";
    }
    sql += " from " + firebird::Quoted(table);
    std::vector<std::string> found(names.size());  // each column's example, once found
    std::size_t left = names.size();
    bool whole = true;
    firebird::ReadRows(attachment, sql, [&](const firebird::Row& row) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (!found[i].empty() || !HasHighByte(firebird::CellText(row[keyColumns + i]))) continue;
        found[i] = table + "." + names[i] + " (exemplo: " + KeyText(rowKey.names, row) + ")";
        --left;
      }
      if (left == 0) return false;
      if (std::chrono::steady_clock::now() < tableDeadline) return true;
      whole = false;
      return false;
    });
    // A column is read when its whole table was, or when a byte above 127 was found in it.
    for (const auto& example : found) {
      sample.sampled += (whole || !example.empty()) ? 1 : 0;
      if (!example.empty()) sample.columns.push_back(example);
    }
  }
  return sample;
}

}  // namespace zelvano::operations
