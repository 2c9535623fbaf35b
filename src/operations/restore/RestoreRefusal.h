#pragma once
// What Firebird 3.0's restore refused, read from the lines its service wrote, put in the
// operator's words; and the way back to the 2.x database once BACKUP has deleted it.

#include <string>
#include <vector>

namespace zelvano::operations {

// A value the restore would not store: `validation error for column "T"."C", value "V"`.
struct RefusedValue {
  std::string table;
  std::string column;
  std::string value;  // as the server wrote it; "*** null ***" for NULL
  std::string line;   // the server's line, kept after the operator's text
};

// Every such line of `serviceText`, in order.
std::vector<RefusedValue> RefusedValues(const std::string& serviceText);

// "O Firebird 3.0 recusou ... tabela T, coluna C: NULL em coluna NOT NULL (<the server's line>)",
// one line per value.
std::string RefusalText(const std::vector<RefusedValue>& refused);

// The copy BDZARNEK.FDB in `backupFolder`, what it needs (a 2.x server) and how it leads back;
// empty when there is no such copy (a backup made elsewhere).
std::string WayBackText(const std::string& backupFolder);

}  // namespace zelvano::operations
