#pragma once
// A name put into a statement's text as the server reads it back: the table, column, domain or
// routine exactly as the system tables spell it, whatever its case or its characters.

#include <string>

namespace zelvano::firebird {

// `name` as a quoted identifier, its quotes doubled; as it is in dialect 1, which takes "..." as a
// string.
std::string Quoted(const std::string& name, int dialect = 3);

}  // namespace zelvano::firebird
