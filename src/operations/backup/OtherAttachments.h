#pragma once
// The connections to a database other than the program's own, as the server lists them in
// MON$ATTACHMENTS: who (user), from where (address or machine) and with what (program). The
// server's own workers (garbage collector, cache writer) do not count.

#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::operations {

// One text per connection, as the operator reads it.
std::vector<std::string> OtherAttachments(firebird::DatabaseAttachment& attachment);

}  // namespace zelvano::operations
