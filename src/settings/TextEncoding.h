#pragma once
// Decoding of text files that come from Windows machines: a byte-order mark selects UTF-8,
// UTF-16 LE or UTF-16 BE; without one, valid UTF-8 is UTF-8 and anything else Windows-1252.

#include <string>
#include <string_view>

namespace zelvano {

enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };

struct DecodedText {
  std::string utf8;
  TextEncoding encoding = TextEncoding::Utf8;
};

DecodedText DecodeText(std::string_view bytes);

// Encodes UTF-8 text back into `encoding` (with its byte-order mark where it has one).
// Characters that Windows-1252 cannot hold become '?'.
std::string EncodeText(std::string_view utf8, TextEncoding encoding);

}  // namespace zelvano
