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

NoneTextSample NoneTextColumns(firebird::DatabaseAttachment& attachment, int rows,
                               std::chrono::milliseconds limit) {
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
    if (std::chrono::steady_clock::now() >= deadline) break;
    ++sample.sampled;
    const std::string table = firebird::CellText(column[0]);
    const std::string name = firebird::CellText(column[1]);
    const auto key = keys.find(table);
    const RowKey rowKey =
        key == keys.end() ? RowKey{"cast(rdb$db_key as varchar(8) character set octets), ", {}} : key->second;
    // Bytes as they are (OCTETS), whatever the connection's character set.
    for (const auto& row : firebird::ReadOnlyQuery(
             attachment, "select first " + std::to_string(rows) + " " + rowKey.sql + "cast(substring(" +
                             Quoted(name) + " from 1 for 1000) as varchar(1000) character set octets) from " +
                             Quoted(table) + " where " + Quoted(name) + " is not null")) {
      if (!HasHighByte(firebird::CellText(row.back()))) continue;
      sample.columns.push_back(table + "." + name + " (exemplo: " + KeyText(rowKey.names, row) + ")");
      break;
    }
  }
  return sample;
}

}  // namespace zelvano
