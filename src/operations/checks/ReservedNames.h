#pragma once
// The user objects of a database whose names Firebird 3.0 reserves: they restore fine but break
// every statement of the business system that names them without quotes.

#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::operations {

// One text per object, as the operator reads it ("tabela ROW", "coluna CLIENTES.OFFSET"), by
// kind and name. System objects do not count. The queries work on 2.x and 3.0 servers alike.
std::vector<std::string> ReservedNamesIn(firebird::DatabaseAttachment& attachment);

}  // namespace zelvano::operations
