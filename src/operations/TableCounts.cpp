/*
 * Follows record counts from the service's output to the comparison after a restore.
 * TableCountReader gathers them line by line, BackupRecord writes them to a text file and reads
 * them back, and CountDifferences sets two sets of counts side by side. The reader depends on
 * order: a count belongs to the table named last before it.
 */
#include "operations/TableCounts.h"

#include <fstream>
#include <stdexcept>

#include "platform/Platform.h"

namespace zelvano {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// "gbak:   2 records restored": the number, when the line says that much.
std::optional<std::int64_t> RecordsIn(const std::string& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string rest = text.substr(digits);
  // Eighteen digits always fit in 64 bits, so stoll cannot overflow. "2 records restored" gives 2;
  // any other wording gives nothing.
  if (digits == 0 || digits > 18 || (rest != " records written" && rest != " records restored"))
    return std::nullopt;
  return std::stoll(text.substr(0, digits));
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// A line naming a table makes it the current one; a count before any such line is ignored.
void TableCountReader::Note(const std::string& line) {
  const std::string text = Trimmed(line.rfind("gbak:", 0) == 0 ? line.substr(5) : line);
  for (const char* start : {"writing data for table ", "restoring data for table "}) {
    if (text.rfind(start, 0) == 0) {
      // A damaged backup can bring the same table twice; its records add up.
      table_ = Trimmed(text.substr(std::string(start).size()));
      // The lookup also creates the entry at 0, so a table without records still appears in the
      // counts.
      before_ = counts_[table_];
      return;
    }
  }
  // Assigns rather than adds, because a later count in the same pass replaces the earlier one.
  // Counts of 10000 and then 25000 leave 25000; a second pass that reports 300 makes it 25300.
  if (const auto records = RecordsIn(text); records && !table_.empty()) counts_[table_] = before_ + *records;
}

// Size and hash are written only when known, and Read accepts a record without them.
std::string BackupRecord::Text() const {
  std::string text = "# servidor: " + serverVersion + "\r\n# data: " + date + "\r\n";
  if (size) text += "# tamanho: " + std::to_string(*size) + "\r\n";
  if (!sha256.empty()) text += "# sha256: " + sha256 + "\r\n";
  for (const auto& [table, records] : counts) text += table + "\t" + std::to_string(records) + "\r\n";
  return text;
}

// No file gives nothing, while a malformed line throws. A "#" line with an unknown key is skipped.
std::optional<BackupRecord> BackupRecord::Read(const std::string& path) {
  if (!platform::IsFile(path)) return std::nullopt;
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  BackupRecord record;
  const auto invalid = [&](const std::string& line) {
    return std::runtime_error("Linha inválida em " + path + ": " + line);
  };
  for (std::string line; std::getline(in, line);) {
    // The stream is binary, so the carriage return that Text writes has to be removed here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      const auto value = [&](const std::string& key) -> std::optional<std::string> {
        const std::string start = "# " + key + ": ";
        if (line.rfind(start, 0) != 0) return std::nullopt;
        return line.substr(start.size());
      };
      if (const auto version = value("servidor")) record.serverVersion = *version;
      if (const auto date = value("data")) record.date = *date;
      if (const auto size = value("tamanho")) {
        if (!IsNumber(*size)) throw invalid(line);
        record.size = std::stoull(*size);
      }
      if (const auto sha256 = value("sha256")) {
        // Only lower-case hexadecimal is accepted, since the hash is later compared as text.
        if (sha256->size() != 64 || sha256->find_first_not_of("0123456789abcdef") != std::string::npos)
          throw invalid(line);
        record.sha256 = *sha256;
      }
      continue;
    }
    // Splits at the last tab. A line without one leaves `number` empty and is rejected, as is one
    // with no table name.
    const auto tab = line.rfind('\t');
    const std::string number = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    if (tab == 0 || !IsNumber(number)) throw invalid(line);
    record.counts[line.substr(0, tab)] = std::stoll(number);
  }
  // The loop ends alike at the end of the file and on a read error; this keeps a partly read
  // record from passing as whole.
  if (in.bad()) throw std::runtime_error("Não foi possível ler " + path + ".");
  return record;
}

// With A at 5 and B at 0 in the backup, and A at 4 and C at 2 restored, A and C are reported. B is
// not: an empty table may be absent.
std::vector<std::string> CountDifferences(const TableCounts& backedUp, const TableCounts& restored) {
  std::vector<std::string> differences;
  for (const auto& [table, records] : backedUp) {
    const auto found = restored.find(table);
    if (found == restored.end() && records != 0) {
      differences.push_back("Tabela " + table + ": " + std::to_string(records) +
                            " registros no backup, nenhum restaurado");
    } else if (found != restored.end() && found->second != records) {
      differences.push_back("Tabela " + table + ": " + std::to_string(records) + " registros no backup, " +
                            std::to_string(found->second) + " restaurados");
    }
  }
  // The first loop cannot see tables that only the restore reported; these are listed even with 0
  // records.
  for (const auto& [table, records] : restored) {
    if (backedUp.count(table) == 0) {
      differences.push_back("Tabela " + table + ": fora da contagem do backup, " + std::to_string(records) +
                            " registros restaurados");
    }
  }
  return differences;
}

}  // namespace zelvano
