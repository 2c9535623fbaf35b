#pragma once
// INI files read and written the way Windows' private-profile functions do: section and key
// names match without regard to case, values are trimmed and cut at 2047 characters, a write
// replaces the key's line and keeps every other line, a missing key goes to the end of its
// section and a missing section to the end of the file, lines end in CR LF.

#include <string>
#include <vector>

namespace zelvano::settings::ini {

// Longest value returned by ReadString, in characters.
inline constexpr std::size_t kMaxValueLength = 2047;

// Value of `key` in `section` of the file at `path`; empty when the file, section or key is
// missing. Throws std::runtime_error when an existing file cannot be read or is not a regular
// file (a directory, a FIFO, a device).
std::string ReadString(const std::string& path, const std::string& section, const std::string& key);

// The values of `keys` in `section`, read from one reading of the file, in the order of `keys`.
std::vector<std::string> ReadStrings(const std::string& path, const std::string& section,
                                     const std::vector<std::string>& keys);

// Stores `value` under (`section`, `key`), creating the file, section and key as needed.
// Throws std::runtime_error("Unable to write to <path>") when the file cannot be written.
void WriteString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);

}  // namespace zelvano::settings::ini
