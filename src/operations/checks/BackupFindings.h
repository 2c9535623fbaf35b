#pragma once
// What a 2.x database and its server bring that Firebird 3.0 will not take as they are, found
// before BACKUP touches anything and put to the operator in one question: names and source words
// 3.0 reserves, UDF declarations, the server's user accounts, text kept in character set NONE and
// data that 3.0's restore refuses.

#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::operations {

struct BackupFindings {
  std::vector<std::string> names;     // "tabela ROW", as ReservedNamesIn gives them
  std::vector<std::string> sources;   // "procedure GRAVA: ROW, OFFSET"
  std::vector<std::string> udfs;      // "ABS_X (biblioteca ib_udf)"
  std::vector<std::string> users;     // user names other than SYSDBA
  std::vector<std::string> noneText;  // "CLIENTES.NOME (exemplo: ID = 2)", as NoneTextColumns gives them
  std::vector<std::string> nulls;     // NULL under NOT NULL, as NullsUnderNotNull gives them
  bool Empty() const {
    return names.empty() && sources.empty() && udfs.empty() && users.empty() && noneText.empty() &&
           nulls.empty();
  }
};

// Procedures, triggers, views, computed columns and check constraints whose source uses words
// 3.0 reserves without quotes, one text per object with its words. Reads only the system tables.
std::vector<std::string> ReservedWordsInSources(firebird::DatabaseAttachment& attachment);

// Each external function with its library.
std::vector<std::string> UdfLibraries(firebird::DatabaseAttachment& attachment);

// `users` without SYSDBA, which every server has.
std::vector<std::string> OtherUsers(const std::vector<std::string>& users);

// One log line per finding.
std::vector<std::string> FindingLines(const BackupFindings& findings);

// The question that lists the findings by kind (the first 20 of each and how many more) and asks
// whether to go on.
std::string FindingsQuestion(const BackupFindings& findings);

}  // namespace zelvano::operations
