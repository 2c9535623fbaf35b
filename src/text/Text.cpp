/*
 * Compares, folds and trims text without allocating, except where a folded copy is returned. The
 * case functions rest on the two ASCII folders, the trimming ones on TrimAny with their own set of
 * blanks.
 */
#include "text/Text.h"

#include <algorithm>

namespace zelvano::text {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringAsciiCase(char a, char b) { return LowerAscii(a) == LowerAscii(b); }

// Returns a view into the caller's text, valid only as long as those characters are. For "  ab "
// first is 2 and the last kept index 3, so the length is 3 - 2 + 1 = 2.
std::string_view TrimAny(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  // Nothing but blanks gives an empty view; npos as a start would make substr throw.
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // The sizes go first because std::equal reads as many bytes of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameIgnoringAsciiCase);
}

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string AsciiUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), UpperAscii);
  return text;
}

std::string AsciiLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), LowerAscii);
  return text;
}

std::string_view TrimBlanks(std::string_view text) { return TrimAny(text, kBlanks); }

std::string_view TrimBlanksAndLineEnds(std::string_view text) { return TrimAny(text, kBlanksAndLineEnds); }

}  // namespace zelvano::text
