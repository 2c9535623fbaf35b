#pragma once
// Decoding of text files that come from Windows machines: a byte-order mark selects UTF-8,
// UTF-16 LE or UTF-16 BE; without one, the system's 8-bit code page where there is one (Windows),
// elsewhere valid UTF-8 is UTF-8 and anything else Windows-1252.

#include <optional>
#include <string>
#include <string_view>

namespace zelvano::settings {

// Ansi: the system's 8-bit code page (Windows only).
enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252, Ansi };

struct DecodedText {
  std::string utf8;
  TextEncoding encoding = TextEncoding::Utf8;
};

DecodedText DecodeText(std::string_view bytes);

// Encodes UTF-8 text into `encoding` (with its byte-order mark where it has one); nothing when
// an 8-bit encoding cannot hold every character.
std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding);

// The encoding of a text file that the program creates: the system's 8-bit code page where
// there is one, UTF-8 without a mark elsewhere.
TextEncoding NewFileEncoding();

}  // namespace zelvano::settings
