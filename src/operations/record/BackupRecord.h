#pragma once
// Records per table as the backup and restore services report them in their verbose output,
// and the record BACKUP keeps beside its backup file for RESTORE: "<backup file>.tabelas", one
// "table<TAB>records" line per table under "#" lines with the server's version, the date, the
// backup file's size and SHA-256, and what the database holds besides its records (generators,
// indices, UDFs, procedures, triggers, views, character set) and the old server's user names. Those are "#"
// lines so that a program that does not know them passes over them.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "operations/record/DatabaseCatalog.h"

namespace zelvano::operations {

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

struct BackupRecord {
  std::string serverVersion;
  std::string date;
  // The backup file as BACKUP wrote it; nothing in a record written before they were kept, or
  // that holds the line more than once (then its key is in `repeated`).
  std::optional<std::uint64_t> size;
  std::string sha256;  // lower-case hexadecimal, empty when not recorded
  TableCounts counts;
  // Nothing in a record written before it was kept.
  std::optional<DatabaseCatalog> catalog;
  // The old server's user accounts other than SYSDBA, names only; nothing when they were not
  // recorded (an older record, or a server that did not list them).
  std::optional<std::vector<std::string>> users;
  std::vector<std::string> repeated;  // "tamanho", "sha256": keys found on more than one line

  std::string Text() const;
  // The record a file of that form holds; nothing when there is no such file. A line that is
  // not of the form raises, naming it, and so does any other line given twice (a table, a
  // generator, an index...: which one holds would be a guess); "#" lines it does not know are
  // passed over.
  static std::optional<BackupRecord> Read(const std::string& path);
};

// One line per table whose restored records differ from the backup's (a table with records in
// the backup and none restored counts too); empty when all agree.
std::vector<std::string> CountDifferences(const TableCounts& backedUp, const TableCounts& restored);

}  // namespace zelvano::operations
