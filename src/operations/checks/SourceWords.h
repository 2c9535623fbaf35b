#pragma once
// The words of a procedure's, trigger's, view's, computed column's or check constraint's source
// that Firebird 3.0 reserves and the source uses without quotes: 3.0 will not compile that source
// again. Comments, string literals and quoted identifiers do not count.

#include <string>
#include <string_view>
#include <vector>

namespace zelvano::operations {

// Each such word once, in upper case, in the order of its first use.
std::vector<std::string> ReservedWordsInSource(std::string_view source);

}  // namespace zelvano::operations
