#pragma once
// RESTORE puts the Firebird 3.0 client beside the program, where the loader prefers it. The file
// alone may not load: on Windows the client imports the C runtime kept in Firebird's own folder
// (missing from a clean system), and reads its messages from firebird.msg beside it.

#include <string>
#include <vector>

namespace zelvano {

// Copies the client `library` into `folder` (which ends with the separator) under the name
// `name`, with the libraries it imports that sit beside it and the message file, each replacing
// an earlier copy without rewriting a file in use. Returns the names of the files that could not
// be copied, the library's first.
std::vector<std::string> CopyClientLibrary(const std::string& library, const std::string& folder,
                                           const std::string& name);

}  // namespace zelvano
