#include "operations/NoneText.h"

#include <algorithm>
#include <map>

#include "firebird/ReadOnlyQuery.h"
#include "operations/Recompile.h"

namespace zelvano {

namespace {

// The columns that tell a table's rows apart, as raw bytes, and their names.
struct RowKey {
  std::string sql;
  std::vector<std::string> names;
};

std::map<std::string, RowKey> PrimaryKeys(firebird::DatabaseAttachment& attachment) {
  std::map<std::string, RowKey> keys;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select c.rdb$relation_name, s.rdb$field_name from rdb$relation_constraints c join "
           "rdb$index_segments s on s.rdb$index_name = c.rdb$index_name where c.rdb$constraint_type = "
           "'PRIMARY KEY' order by 1, s.rdb$field_position")) {
    RowKey& key = keys[firebird::CellText(row[0])];
    const std::string column = firebird::CellText(row[1]);
    key.sql += "cast(" + Quoted(column) + " as varchar(64) character set octets), ";
    key.names.push_back(column);
  }
  return keys;
}

bool HasHighByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

// "ID = 2", "A = 1, B = X"; a key's own bytes above 127 read as '?', since they are NONE text too.
std::string KeyText(const std::vector<std::string>& names, const firebird::Row& row) {
  if (names.empty()) return "RDB$DB_KEY = " + Hex(firebird::CellText(row[0]));
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string value = firebird::CellText(row[i]);
    std::replace_if(
        value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) > 127; }, '?');
    text += (i ? ", " : "") + names[i] + " = " + value;
  }
  return text;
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
  for (const auto& [table, names] : tables) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // Each table gets an equal share of the time left: a small one hands what it does not use on.
    const auto tableDeadline = now + (deadline - now) / tablesLeft--;
    const auto key = keys.find(table);
    const RowKey rowKey =
        key == keys.end() ? RowKey{"cast(rdb$db_key as varchar(8) character set octets), ", {}} : key->second;
    const std::size_t keyColumns = std::max<std::size_t>(rowKey.names.size(), 1);
    // One pass over the whole table for all its columns, as bytes (OCTETS), whatever the
    // connection's character set; the first 1000 bytes of each value.
    std::string sql = "select " + rowKey.sql;
    for (std::size_t i = 0; i < names.size(); ++i) {
      sql += std::string(i ? ", " : "") + "cast(substring(" + Quoted(names[i]) +
             " from 1 for 1000) as varchar(1000) character set octets)";
    }
    sql += " from " + Quoted(table);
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

}  // namespace zelvano
