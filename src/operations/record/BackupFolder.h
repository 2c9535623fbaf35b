#pragma once
// What BACKUP leaves in the backup folder and RESTORE finds there, by name: the backup file, the
// name the service writes it under until it is complete, the record beside it, the validity
// conditions a restore without them left out, and the copy of the database.

#include <string>

#include "platform/Files.h"

namespace zelvano::operations {

inline constexpr const char* kDatabaseCopyName = "BDZARNEK.FDB";

// Beside the backup file `target`: the record, and the validity conditions a restore left out.
inline std::string RecordOf(const std::string& target) { return target + ".tabelas"; }
inline std::string ConditionsOf(const std::string& target) { return target + ".condicoes"; }

struct BackupFolder {
  explicit BackupFolder(const std::string& folder, const std::string& backupName = {})
      : folder(folder), target(folder + platform::PathSeparator() + backupName) {}

  std::string folder;
  std::string target;  // the backup file
  std::string Partial() const { return target + ".parcial"; }
  std::string Record() const { return RecordOf(target); }
  std::string Conditions() const { return ConditionsOf(target); }
  std::string DatabaseCopy() const { return folder + platform::PathSeparator() + kDatabaseCopyName; }
};

}  // namespace zelvano::operations
