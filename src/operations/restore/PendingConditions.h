#pragma once
// The validity conditions that a restore without them left out, kept beside the backup file
// (`<backup file>.condicoes`) until the next RESTORE click puts them back: plain text, CR LF,
// `sql<TAB>statement` per condition, `coluna<TAB>table<TAB>column<TAB>domain<TAB>fill` per NOT
// NULL column whose rows are listed while NULLs remain.

#include <optional>
#include <string>
#include <vector>

#include "operations/checks/NotNullData.h"

namespace zelvano::operations {

struct PendingConditions {
  std::vector<std::string> statements;
  std::vector<NotNullColumn> columns;

  std::string Text() const;
  // Nothing when there is no such file; raises on a line it does not know.
  static std::optional<PendingConditions> Read(const std::string& path);
};

}  // namespace zelvano::operations
