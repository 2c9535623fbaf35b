/*
 * Looks for NULLs stored under NOT NULL and writes the SQL that mends the data or puts the
 * constraints back. NotNullColumns lists the columns with a fill value for each. NullsUnderNotNull
 * takes one example per column and starts no new table after its time limit, while NullRowLines
 * counts each given column's NULLs in full; both fetch rows through NullRowsQuery and give the
 * correction from MendingUpdate. The statements of ValidityStatements belong after the mending,
 * since Firebird 3.0 refuses SET NOT NULL on a column that holds NULLs.
 */
#include "operations/checks/NotNullData.h"

#include <algorithm>
#include <map>

#include "firebird/ReadOnlyQuery.h"
#include "firebird/SqlName.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

std::vector<std::string> Names(const std::vector<const NotNullColumn*>& columns) {
  std::vector<std::string> names;
  for (const auto* column : columns) names.push_back(column->column);
  return names;
}

// Without a primary key the row is known by RDB$DB_KEY, one cell, so the flags after it start at
// cell 1; after a two-column key they start at cell 2.
std::size_t KeyCells(const RowKey& key) { return key.names.empty() ? 1 : key.names.size(); }

}  // namespace

std::vector<NotNullColumn> NotNullColumns(firebird::DatabaseAttachment& attachment) {
  // The domain is filled in only when NOT NULL comes from a named domain alone; a column with its
  // own flag, or on an RDB$ field, leaves it empty, which makes SetNotNullStatement alter the
  // table. The column's own default goes before the domain's, and the index count takes only
  // active indexes where the column stands first.
  std::vector<NotNullColumn> columns;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rf.rdb$relation_name, rf.rdb$field_name, iif(coalesce(rf.rdb$null_flag, 0) = 1 or "
           "f.rdb$field_name starting with 'RDB$', '', f.rdb$field_name), f.rdb$field_type, "
           "coalesce(rf.rdb$default_source, f.rdb$default_source), "
           "(select count(*) from rdb$indices i join rdb$index_segments s on s.rdb$index_name = "
           "i.rdb$index_name where i.rdb$relation_name = rf.rdb$relation_name and s.rdb$field_name = "
           "rf.rdb$field_name and s.rdb$field_position = 0 and coalesce(i.rdb$index_inactive, 0) = 0) "
           "from rdb$relation_fields rf join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
           "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source where r.rdb$view_blr is null and "
           "r.rdb$external_file is null and coalesce(r.rdb$system_flag, 0) = 0 and f.rdb$computed_blr is "
           "null and (coalesce(rf.rdb$null_flag, 0) = 1 or coalesce(f.rdb$null_flag, 0) = 1) "
           "order by 1, rf.rdb$field_position")) {
    columns.push_back({firebird::CellText(row[0]), firebird::CellText(row[1]), firebird::CellText(row[2]),
                       FillValue(static_cast<int>(firebird::CellInteger(row[3])), firebird::CellText(row[4])),
                       firebird::CellInteger(row[5]) > 0});
  }
  return columns;
}

std::string FillValue(int fieldType, const std::string& defaultSource) {
  const std::string source(text::TrimBlanksAndLineEnds(defaultSource));
  // The stored text carries its keyword: "DEFAULT 0" gives "0". The size test comes first so that
  // index 7 exists, and the blank looked for there keeps a longer word from being cut; other text
  // falls to the type's own value.
  if (source.size() > 7 && text::EqualsIgnoringAsciiCase(source.substr(0, 7), "default") &&
      (source[7] == ' ' || source[7] == '\t' || source[7] == '\r' || source[7] == '\n'))
    return std::string(text::TrimBlanksAndLineEnds(std::string_view(source).substr(8)));
  switch (fieldType) {
    case 12:
      return "'1900-01-01'";
    case 13:
      return "'00:00:00'";
    case 35:
      return "'1900-01-01 00:00:00'";
    case 14:
    case 37:
    case 40:
    case 261:
      return "''";
    case 23:
      return "false";
    default:
      return "0";
  }
}

// One flag per column follows the key cells, in the order of `columns`, telling which of them made
// the row match. key.sql must end with its own separator, and `columns` must have an entry or the
// WHERE would be empty.
std::string NullRowsQuery(const std::string& table, const RowKey& key,
                          const std::vector<std::string>& columns, int rows) {
  std::string flags;
  std::string where;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    flags += (i ? ", " : "") + std::string("iif(") + firebird::Quoted(columns[i]) + " is null, 1, 0)";
    where += (i ? " or " : "") + firebird::Quoted(columns[i]) + " is null";
  }
  return "select first " + std::to_string(rows) + " " + key.sql + flags + " from " + firebird::Quoted(table) +
         " where " + where;
}

std::string MendingUpdate(const std::vector<NotNullColumn>& columns) {
  std::string set;
  std::string where;
  for (const auto& column : columns) {
    const std::string name = firebird::Quoted(column.column);
    // A row matched for one column may hold values in the others, and coalesce keeps those: with A
    // NULL and B 5, only A takes its fill.
    set += (set.empty() ? "" : ", ") + name + " = coalesce(" + name + ", " + column.fill + ")";
    where += (where.empty() ? "" : " OR ") + name + " IS NULL";
  }
  // at(0) throws on an empty list, and the columns must share one table, as only the first one's
  // is named.
  return "UPDATE " + firebird::Quoted(columns.at(0).table) + " SET " + set + " WHERE " + where;
}

std::string SetNotNullStatement(const NotNullColumn& column) {
  // Columns on one domain give the same statement, which ValidityStatements lists once.
  if (!column.domain.empty()) return "ALTER DOMAIN " + firebird::Quoted(column.domain) + " SET NOT NULL";
  return "ALTER TABLE " + firebird::Quoted(column.table) + " ALTER " + firebird::Quoted(column.column) +
         " SET NOT NULL";
}

std::string NullFinding(const std::vector<NullExample>& examples) {
  std::string text = examples.at(0).column.table + ": NULL em colunas NOT NULL:";
  std::vector<NotNullColumn> columns;
  for (std::size_t i = 0; i < examples.size(); ++i) {
    const NotNullColumn& column = examples[i].column;
    text += (i ? ", " : " ") + column.column +
            (column.domain.empty() ? "" : " pelo domínio " + column.domain) +
            " (exemplo: " + examples[i].example + ")";
    columns.push_back(column);
  }
  return text + "; para corrigir no servidor 2.x: " + MendingUpdate(columns) + ";";
}

NullsFound NullsUnderNotNull(firebird::DatabaseAttachment& attachment, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::map<std::string, std::vector<const NotNullColumn*>> byTable;
  const auto columns = NotNullColumns(attachment);
  // The pointers refer into `columns`, which must stay unchanged as long as they are used.
  for (const auto& column : columns) byTable[column.table].push_back(&column);
  const auto keys = PrimaryKeys(attachment);
  NullsFound found;
  for (const auto& [table, tableColumns] : byTable) {
    // The limit is checked between tables only, so a table once begun is read to its end; those
    // left over are named in `unread`.
    if (std::chrono::steady_clock::now() >= deadline) {
      found.unread.push_back(table);
      continue;
    }
    const RowKey key = KeyOf(keys, table);
    // An indexed column is looked up alone; the others share one scan, and each row found takes
    // the columns it has NULL in out of the next one.
    std::vector<std::vector<const NotNullColumn*>> groups(1);
    for (const auto* column : tableColumns) {
      // An OR with an unindexed column would force a scan of the table even for the indexed one.
      if (column->leadsIndex)
        groups.push_back({column});
      else
        groups.front().push_back(column);
    }
    std::map<const NotNullColumn*, std::string> examples;
    for (auto remaining : groups) {
      // Each row found has NULL in at least one remaining column, so the list shrinks and the loop
      // ends. With A, B and C, a row with NULL in A and C leaves B; if no row has NULL in B, the
      // second query ends it.
      while (!remaining.empty()) {
        const auto rows = firebird::ReadOnlyQuery(attachment, NullRowsQuery(table, key, Names(remaining), 1));
        if (rows.empty()) break;
        std::vector<const NotNullColumn*> next;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
          if (firebird::CellInteger(rows[0][KeyCells(key) + i]) == 1)
            examples[remaining[i]] = KeyText(key.names, rows[0]);
          else
            next.push_back(remaining[i]);
        }
        remaining = next;
      }
    }
    // In the table's column order.
    std::vector<NullExample> inOrder;
    for (const auto* column : tableColumns) {
      if (const auto example = examples.find(column); example != examples.end())
        inOrder.push_back({*column, example->second});
    }
    if (!inOrder.empty()) found.findings.push_back(NullFinding(inOrder));
  }
  return found;
}

std::vector<std::string> ValidityStatements(firebird::DatabaseAttachment& attachment) {
  std::vector<std::string> statements;
  // The stored validation source brings its own CHECK, so ADD is enough before it.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$field_name, rdb$validation_source from rdb$fields where rdb$validation_source is not "
           "null and coalesce(rdb$system_flag, 0) = 0 order by 1"))
    statements.push_back("ALTER DOMAIN " + firebird::Quoted(firebird::CellText(row[0])) + " ADD " +
                         std::string(text::TrimBlanksAndLineEnds(firebird::CellText(row[1]))));
  // A column's own domain (RDB$...) cannot be altered: its NOT NULL goes back on the column.
  for (const auto& row :
       firebird::ReadOnlyQuery(attachment,
                               "select f.rdb$field_name from rdb$fields f where f.rdb$null_flag = 1 and "
                               "coalesce(f.rdb$system_flag, "
                               "0) = 0 and f.rdb$field_name not starting with 'RDB$' order by 1"))
    statements.push_back("ALTER DOMAIN " + firebird::Quoted(firebird::CellText(row[0])) + " SET NOT NULL");
  for (const auto& column : NotNullColumns(attachment)) {
    const std::string statement = SetNotNullStatement(column);
    // The domains above come back here through the columns that use them, so a statement already
    // listed is passed over.
    if (std::find(statements.begin(), statements.end(), statement) == statements.end())
      statements.push_back(statement);
  }
  return statements;
}

std::vector<std::string> NullRowLines(firebird::DatabaseAttachment& attachment,
                                      const std::vector<NotNullColumn>& columns, int rows) {
  std::map<std::string, std::vector<NotNullColumn>> byTable;
  for (const auto& column : columns) byTable[column.table].push_back(column);
  const auto keys = PrimaryKeys(attachment);
  std::vector<std::string> lines;
  for (const auto& [table, tableColumns] : byTable) {
    const RowKey key = KeyOf(keys, table);
    std::string line;
    std::vector<NotNullColumn> holding;
    for (const auto& column : tableColumns) {
      const std::string name = firebird::Quoted(column.column);
      const auto count = firebird::CellInteger(
          firebird::ReadOnlyQuery(
              attachment, "select count(*) from " + firebird::Quoted(table) + " where " + name + " is null")
              .at(0)
              .at(0));
      if (count == 0) continue;
      // Only columns that hold NULLs reach the UPDATE.
      holding.push_back(column);
      line += (line.empty() ? "" : "; ") + column.column +
              (column.domain.empty() ? "" : " (domínio " + column.domain + ")") + " em " +
              std::to_string(count) + " linha(s):";
      for (const auto& row :
           firebird::ReadOnlyQuery(attachment, NullRowsQuery(table, key, {column.column}, rows)))
        line += " " + KeyText(key.names, row) + ",";
      // With 7 NULLs and `rows` 3, three keys are listed and the line ends in ", ..."; when all
      // fit, the last comma is taken off.
      if (count > rows) line += " ...";
      if (line.back() == ',') line.pop_back();
    }
    if (holding.empty()) continue;
    lines.push_back(table + ": NULL em colunas NOT NULL: " + line +
                    "; para corrigir: " + MendingUpdate(holding) + ";");
  }
  return lines;
}

}  // namespace zelvano::operations
