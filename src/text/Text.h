#pragma once
// Comparing and trimming text byte by byte. Only the ASCII letters fold, whatever the process's
// locale (the window sets the user's), so a UTF-8 text keeps every other byte as it is.

#include <string>
#include <string_view>

namespace zelvano::text {

// Equal when each byte is equal after A-Z and a-z fold together.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix);

// `text` with a-z in upper case, every other byte as it was.
std::string AsciiUpper(std::string text);
// `text` with A-Z in lower case, every other byte as it was.
std::string AsciiLower(std::string text);

// Without the spaces and tabs at both ends: the blanks of the profile functions and of the
// signature files.
std::string_view TrimBlanks(std::string_view text);
// Without the spaces, tabs, CRs and LFs at both ends: a line as it arrived, with its line end.
std::string_view TrimBlanksAndLineEnds(std::string_view text);

}  // namespace zelvano::text
