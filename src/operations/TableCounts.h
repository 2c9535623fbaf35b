#pragma once
// Records per table as the backup and restore services report them in their verbose output,
// and the file beside the backup that keeps the backup's counts for the restore to compare:
// "<backup file>.tabelas", one "table<TAB>records" line per table under two "#" lines with the
// server's version and the date.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zelvano {

using TableCounts = std::map<std::string, std::int64_t>;

class TableCountReader {
 public:
  // One line of the service's output.
  void Note(const std::string& line);
  const TableCounts& Counts() const { return counts_; }

 private:
  TableCounts counts_;
  std::string table_;
  std::int64_t before_ = 0;  // what earlier passes over the same table brought
};

std::string TableCountsFileText(const TableCounts& counts, const std::string& serverVersion,
                                const std::string& date);
// The counts a file of that form holds; nothing when there is no such file. A line that is not
// of the form raises.
std::optional<TableCounts> ReadTableCountsFile(const std::string& path);

// One line per table whose restored records differ from the backup's (a table with records in
// the backup and none restored counts too); empty when all agree.
std::vector<std::string> CountDifferences(const TableCounts& backedUp, const TableCounts& restored);

}  // namespace zelvano
