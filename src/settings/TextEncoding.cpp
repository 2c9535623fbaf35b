/*
 * Converts between the bytes of a text file and the UTF-8 used in memory, and remembers which
 * encoding the bytes had so that the same one can be written back. DecodeText picks the encoding
 * and drops any byte-order mark; EncodeText puts the mark back. The UTF-16 and Windows-1252 paths
 * go through single code points, with NextUtf8 taking them out of UTF-8 and AppendUtf8 putting
 * them in. Line ends are left as they are.
 */
#include "settings/TextEncoding.h"

#include <array>
#include <cstdint>

#include "platform/CodePage.h"

namespace zelvano::settings {
namespace {

// Windows-1252 at 0x80..0x9F; the five undefined bytes map to the same code point, as Windows does.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Stands in for input that forms no character: a lone UTF-16 surrogate when decoding, a malformed
// UTF-8 byte when encoding.
constexpr char32_t kReplacement = 0xFFFD;

// The lead byte carries the length and the top bits, each following byte six more bits. U+20AC
// takes the three-byte branch and becomes E2 82 AC. The caller must keep surrogates out, as they
// are not checked here.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads one code point of UTF-8 at `pos`; returns false on a malformed or overlong sequence.
bool NextUtf8(std::string_view text, size_t& pos, char32_t& c) {
  // `pos` must lie inside the text. On failure it stays where it was, so the caller decides how
  // far to skip, and `c` may hold a partial value.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    c = lead;
    ++pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  // Tested before the continuation bytes are read, so a sequence cut off at the end of the text is
  // refused without reading past it.
  if (pos + length > text.size()) return false;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return false;
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  // `minimum` catches overlong forms: C0 AF would decode to 0x2F, which is below 0x80 and belongs
  // in one byte. Surrogates and values above 0x10FFFF are no characters in UTF-8 either.
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  pos += length;
  return true;
}

bool IsValidUtf8(std::string_view text) {
  char32_t c;
  for (size_t pos = 0; pos < text.size();)
    if (!NextUtf8(text, pos, c)) return false;
  return true;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  const auto unit = [&](size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  // Works on whole two-byte units; an odd last byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half of the pair gives ten bits: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The extra step of `i` keeps the low half from being read again as a lone
        // surrogate.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, (c >= 0xD800 && c <= 0xDFFF) ? kReplacement : c);
  }
  return out;
}

std::string DecodeWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // Outside 0x80..0x9F a Windows-1252 byte equals its code point, so only that range needs the
    // table.
    AppendUtf8(out, (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

void AppendUtf16(std::string& out, char32_t c, bool bigEndian) {
  const auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  // Code points from 0x10000 up do not fit one unit and are split into a high and a low surrogate,
  // the reverse of DecodeUtf16.
  if (c >= 0x10000) {
    put(0xD800 + ((c - 0x10000) >> 10));
    put(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    put(c);
  }
}

std::optional<char> ToWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c < 0x100)) return static_cast<char>(c);
  // Searches the decoding table backwards: U+20AC is found at index 0 and gives byte 0x80. A code
  // point such as U+0080, which is not in the table, has no byte.
  for (size_t i = 0; i < kWindows1252High.size(); ++i)
    if (kWindows1252High[i] == c) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes) {
  // Marks come first and are cut off; a mark left in the text would sit before the "[" of a first
  // section line and hide it from the INI reader.
  if (bytes.starts_with("\xEF\xBB\xBF")) return {std::string(bytes.substr(3)), TextEncoding::Utf8Bom};
  if (bytes.starts_with("\xFF\xFE")) return {DecodeUtf16(bytes.substr(2), false), TextEncoding::Utf16Le};
  if (bytes.starts_with("\xFE\xFF")) return {DecodeUtf16(bytes.substr(2), true), TextEncoding::Utf16Be};
  if (std::string utf8; platform::AnsiToUtf8(bytes, utf8)) return {std::move(utf8), TextEncoding::Ansi};
  if (IsValidUtf8(bytes)) return {std::string(bytes), TextEncoding::Utf8};
  // Must come last, since every byte sequence decodes as Windows-1252 and the UTF-8 test would
  // never be reached after it.
  return {DecodeWindows1252(bytes), TextEncoding::Windows1252};
}

std::optional<std::string> EncodeText(std::string_view utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Utf8) return std::string(utf8);
  if (encoding == TextEncoding::Utf8Bom) return "\xEF\xBB\xBF" + std::string(utf8);
  if (encoding == TextEncoding::Ansi) {
    std::string ansi;
    if (!platform::Utf8ToAnsi(utf8, ansi)) return std::nullopt;
    return ansi;
  }
  std::string out;
  const bool bigEndian = encoding == TextEncoding::Utf16Be;
  if (encoding == TextEncoding::Utf16Le) out = "\xFF\xFE";
  if (bigEndian) out = "\xFE\xFF";
  char32_t c;
  for (size_t pos = 0; pos < utf8.size();) {
    // Skips one byte per failure and tries again at the next. Windows-1252 has no place for the
    // replacement character, so there a malformed byte makes the whole call return nothing.
    if (!NextUtf8(utf8, pos, c)) {
      c = kReplacement;
      ++pos;
    }
    if (encoding == TextEncoding::Windows1252) {
      const auto byte = ToWindows1252(c);
      if (!byte) return std::nullopt;
      out += *byte;
    } else {
      AppendUtf16(out, c, bigEndian);
    }
  }
  return out;
}

TextEncoding NewFileEncoding() {
  return platform::HasAnsiCodePage() ? TextEncoding::Ansi : TextEncoding::Utf8;
}

}  // namespace zelvano::settings
