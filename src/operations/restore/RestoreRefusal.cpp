/*
 * Reads refused values out of the service's text and words them for the operator. RefusedValues
 * picks out the lines with the validation mark and takes their three quoted parts with ReadQuoted;
 * RefusalText turns the result into sentences, and WayBackText separately tells how to return to
 * the old database.
 */
#include "operations/restore/RestoreRefusal.h"

#include <sstream>

#include "operations/record/BackupFolder.h"
#include "platform/Files.h"

namespace zelvano::operations {

namespace {

// The quoted text that starts at `from` ("..." with "" for a quote inside it); advances `from`
// past it. False when there is none.
bool ReadQuoted(const std::string& line, std::size_t& from, std::string& text) {
  // On failure `from` is left where it was. For "A""B". the text becomes A"B and `from` ends on
  // the dot, ready for the caller's next comparison.
  if (from >= line.size() || line[from] != '"') return false;
  text.clear();
  for (std::size_t i = from + 1; i < line.size(); ++i) {
    if (line[i] != '"') {
      text += line[i];
    } else if (i + 1 < line.size() && line[i + 1] == '"') {
      text += '"';
      ++i;
    } else {
      from = i + 1;
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<RefusedValue> RefusedValues(const std::string& serviceText) {
  static const std::string kMark = "validation error for column ";
  std::vector<RefusedValue> refused;
  std::istringstream lines(serviceText);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto mark = line.find(kMark);
    if (mark == std::string::npos) continue;
    RefusedValue value;
    std::size_t at = mark + kMark.size();
    // A closing quote at the end of the line leaves `at` equal to its size, which compare accepts;
    // the comparison then fails and the line is skipped.
    if (!ReadQuoted(line, at, value.table) || line.compare(at, 1, ".") != 0) continue;
    ++at;
    if (!ReadQuoted(line, at, value.column) || line.compare(at, 8, ", value ") != 0) continue;
    at += 8;
    if (!ReadQuoted(line, at, value.value)) continue;
    // Starts at the mark, dropping whatever the service wrote before it.
    value.line = line.substr(mark);
    refused.push_back(value);
  }
  return refused;
}

std::string RefusalText(const std::vector<RefusedValue>& refused) {
  std::string text;
  for (const auto& value : refused) {
    const std::string what = value.value == "*** null ***"
                                 ? "NULL em coluna NOT NULL"
                                 : "o valor " + value.value + " não cumpre a condição da coluna";
    text += (text.empty() ? "" : "\n") + std::string("O Firebird 3.0 recusou um valor da tabela ") +
            value.table + ", coluna " + value.column + ": " + what + " (" + value.line + ")";
  }
  return text;
}

std::string WayBackText(const std::string& backupFolder) {
  const std::string copy = BackupFolder(backupFolder).DatabaseCopy();
  // Steps takes the empty text as a sign to rethrow the original failure unchanged.
  if (!platform::IsFile(copy)) return {};
  return "O BACKUP apagou o banco de dados original; a cópia dele é " + copy +
         ", que só um servidor Firebird 2.x abre (o Firebird 3.0 não abre o formato ODS 11). Para fazer o "
         "BACKUP de novo, com um servidor Firebird 2.x no ar, copie " +
         std::string(kDatabaseCopyName) +
         " para o caminho do banco de "
         "dados da CONFIGURAÇÃO.";
}

}  // namespace zelvano::operations
