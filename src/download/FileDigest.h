#pragma once
// The SHA-256 of a file's bytes, to tell later whether a file is still the one that was written.

#include <string>

namespace zelvano {

// The SHA-256 of the file at `path`, in lower-case hexadecimal. Raises when the file cannot be
// read, naming it.
std::string FileSha256(const std::string& path);

}  // namespace zelvano
