#pragma once
// Text in the system's 8-bit code page. Part of the platform layer, whose rules Files.h states.

#include <string>
#include <string_view>

namespace zelvano::platform {

// The system's 8-bit (ANSI) code page, where there is one (Windows). Without one, or when the
// code page cannot hold the text, the conversions return false.
bool HasAnsiCodePage();
bool AnsiToUtf8(std::string_view ansi, std::string& utf8);
bool Utf8ToAnsi(std::string_view utf8, std::string& ansi);

}  // namespace zelvano::platform
