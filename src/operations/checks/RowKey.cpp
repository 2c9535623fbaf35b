/*
 * Gives each table a way to name a row: its primary key's columns, or RDB$DB_KEY where it has
 * none. The SQL part goes at the front of a select list, and KeyText turns the first cells of the
 * resulting row back into readable text.
 */
#include "operations/checks/RowKey.h"

#include <algorithm>

#include "firebird/SqlName.h"

namespace zelvano::operations {

namespace {

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (const char c : bytes) {
    // Without the cast a char above 127 could be negative and index outside kDigits. Byte 175
    // gives digits 10 and 15, "AF".
    const auto byte = static_cast<unsigned char>(c);
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace

std::map<std::string, RowKey> PrimaryKeys(firebird::DatabaseAttachment& attachment) {
  std::map<std::string, RowKey> keys;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select c.rdb$relation_name, s.rdb$field_name from rdb$relation_constraints c join "
           "rdb$index_segments s on s.rdb$index_name = c.rdb$index_name where c.rdb$constraint_type = "
           "'PRIMARY KEY' order by 1, s.rdb$field_position")) {
    RowKey& key = keys[firebird::CellText(row[0])];
    const std::string column = firebird::CellText(row[1]);
    // The trailing comma lets the caller append its own columns; rows come by field position, so a
    // composite key keeps its order.
    key.sql += "cast(" + firebird::Quoted(column) + " as varchar(64) character set octets), ";
    key.names.push_back(column);
  }
  return keys;
}

RowKey KeyOf(const std::map<std::string, RowKey>& keys, const std::string& table) {
  const auto key = keys.find(table);
  // Empty `names` is what tells KeyText to write the key in hexadecimal.
  return key == keys.end() ? RowKey{"cast(rdb$db_key as varchar(8) character set octets), ", {}}
                           : key->second;
}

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

}  // namespace zelvano::operations
