#pragma once
// The version a Firebird server reports ("LI-V3.0.11.33637 Firebird 3.0"), and the rule that
// RESTORE needs a 3.0 or later server: restoring into the old server would leave the database
// where it was, in the old format, with every caption green.

#include <optional>
#include <string>

#include "text/Refusal.h"

namespace zelvano::operations {

struct FirebirdVersion {
  int major = 0;
  int minor = 0;
};

// The product version: the "Firebird X.Y" part when present, else the "-VX.Y" build part;
// nothing when neither can be read.
std::optional<FirebirdVersion> ParseServerVersion(const std::string& reported);

// Empty when a server reporting `reported` can take the restore; otherwise the error box's text.
text::Refusal RestoreServerRefusal(const std::string& reported);

}  // namespace zelvano::operations
