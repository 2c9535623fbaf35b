#pragma once
// The date and time as the program writes them: in the record beside a backup file (UTC, so a
// record read on another machine says the same) and in migracao.log (the operator's local time).

#include <string>

namespace zelvano::text {

// "2026-12-19 22:45:07 UTC".
std::string UtcNow();
// "19/12/2026 22:45:07"; "--/--/---- --:--:--" when the system cannot say.
std::string LocalNow();

}  // namespace zelvano::text
