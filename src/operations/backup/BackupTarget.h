#pragma once
// The names BACKUP writes must not be one another or the database: a backup file that is the
// database copy would be overwritten by it, one that is the database would be deleted with it.

#include <string>

#include "text/Refusal.h"

namespace zelvano::operations {

// Whether the two names reach the same file: the same path once normalised (without regard to
// case where the system ignores it), or one file under two names (a hard link).
bool SameFile(const std::string& one, const std::string& other);

// Nothing when BACKUP may write `target` beside `copy` (the database copy) and then delete
// `database`; otherwise the error box's text.
text::Refusal BackupTargetRefusal(const std::string& target, const std::string& copy,
                                  const std::string& database);

}  // namespace zelvano::operations
