#pragma once
// Words that Firebird 3.0 reserves and the 2.x servers did not: a table, column or procedure
// named after one restores fine but breaks every statement that names it without quotes.

#include <string_view>
#include <vector>

namespace zelvano::operations {

// In upper case, as the server stores unquoted names.
const std::vector<std::string_view>& ReservedSinceFirebird3();

// Whether `name` (as stored in the system tables: upper case, blank-padded) is one of them.
bool IsReservedSinceFirebird3(std::string_view name);

}  // namespace zelvano::operations
