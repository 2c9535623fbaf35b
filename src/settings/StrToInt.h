#pragma once
// The settings' numbers (PORTA) as the platform converts text to an integer.

#include <string>

namespace zelvano::settings {

// A 32-bit integer with an optional sign, decimal or, after "$", "0x" or "0X", hexadecimal.
// Anything else, blanks included, raises "'<text>' is not a valid integer value".
int StrToInt(const std::string& text);

}  // namespace zelvano::settings
