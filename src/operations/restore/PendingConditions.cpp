/*
 * Turns the conditions a restore left out into tab-separated text and back again. Text writes the
 * lines that Read takes apart with Fields, and a line of an unknown kind or field count stops the
 * reading, so no condition is dropped unnoticed.
 */
#include "operations/restore/PendingConditions.h"

#include <fstream>
#include <stdexcept>

#include "platform/Files.h"

namespace zelvano::operations {

namespace {

// Empty fields are kept, the last one too: "coluna", T, C, D and a closing tab give five fields,
// the fill being empty, and so pass the count in Read.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  for (;;) {
    const auto tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) return fields;
    from = tab + 1;
  }
}

}  // namespace

std::string PendingConditions::Text() const {
  std::string text = "# condições de validade a recolocar pelo RESTORE\r\n";
  for (std::string statement : statements) {
    // One line per statement: a check's source written over several lines reads the same on one.
    for (char& c : statement) c = (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
    text += "sql\t" + statement + "\r\n";
  }
  for (const auto& column : columns)
    text +=
        "coluna\t" + column.table + "\t" + column.column + "\t" + column.domain + "\t" + column.fill + "\r\n";
  return text;
}

std::optional<PendingConditions> PendingConditions::Read(const std::string& path) {
  // A missing file gives nothing, while an empty one gives a PendingConditions with both lists
  // empty.
  if (!platform::IsFile(path)) return std::nullopt;
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  PendingConditions pending;
  for (std::string line; std::getline(in, line);) {
    // The stream is binary, so the CR of each CR LF is still there after getline and would end up
    // in the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto fields = Fields(line);
    if (fields[0] == "sql" && fields.size() == 2) {
      pending.statements.push_back(fields[1]);
    } else if (fields[0] == "coluna" && fields.size() == 5) {
      pending.columns.push_back({fields[1], fields[2], fields[3], fields[4]});
    } else {
      throw std::runtime_error("Linha inválida em " + path + ": " + line);
    }
  }
  return pending;
}

}  // namespace zelvano::operations
