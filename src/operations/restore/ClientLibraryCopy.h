#pragma once
// RESTORE puts the Firebird 3.0 client beside the program, where the loader prefers it. The file
// alone may not load: on Windows the client imports the C runtime kept in Firebird's own folder
// (missing from a clean system), and reads its messages from firebird.msg beside it. A 64-bit
// Firebird keeps the client for 32-bit programs, with its own runtime, in WOW64\ of its folder.

#include <string>
#include <vector>

namespace zelvano::operations {

struct ClientLibraryCopy {
  std::string from;     // the library copied: the one asked for, or the one in its WOW64 folder
  std::string refused;  // why nothing was copied (another bitness, none of this program's beside it)
  std::vector<std::string> failed;  // the names of the files that could not be copied, the library's first
};

// Copies the client `library`, or where it is of another bitness than this program the client
// of this program's bitness in the WOW64 folder beside it, into `folder` (which ends with the
// separator) under the name `name`, with the libraries it imports that sit beside it and the
// message file (beside it, or in the installation's folder above WOW64), each replacing an
// earlier copy without rewriting a file in use.
ClientLibraryCopy CopyClientLibrary(const std::string& library, const std::string& folder,
                                    const std::string& name);

}  // namespace zelvano::operations
