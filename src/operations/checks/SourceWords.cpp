#include "operations/checks/SourceWords.h"

#include <algorithm>

#include "operations/checks/ReservedWords.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes beyond ASCII too: a letter such as "Ç" belongs to the word it stands in.
bool IsNamePart(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Where the text that opened with `quote` at `from` ends; a doubled quote stays inside it.
std::size_t PastQuoted(std::string_view source, std::size_t from, char quote) {
  for (std::size_t i = from + 1; i < source.size(); ++i) {
    if (source[i] != quote) continue;
    if (i + 1 < source.size() && source[i + 1] == quote) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return source.size();
}

// Whether the word after `from` (past blanks) is `word`, in any case.
bool NextWordIs(std::string_view source, std::size_t from, std::string_view word) {
  while (from < source.size() &&
         (source[from] == ' ' || source[from] == '\t' || source[from] == '\r' || source[from] == '\n'))
    ++from;
  if (source.size() - from < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if ((source[from + i] & ~0x20) != word[i]) return false;
  }
  return from + word.size() == source.size() || !IsNamePart(source[from + word.size()]);
}

}  // namespace

std::vector<std::string> ReservedWordsInSource(std::string_view source) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < source.size()) {
    const char c = source[i];
    if (c == '-' && source.substr(i, 2) == "--") {
      const auto end = source.find('\n', i);
      i = end == std::string_view::npos ? source.size() : end + 1;
    } else if (c == '/' && source.substr(i, 2) == "/*") {
      const auto end = source.find("*/", i + 2);
      i = end == std::string_view::npos ? source.size() : end + 2;
    } else if (c == '\'' || c == '"') {
      i = PastQuoted(source, i, c);
    } else if (IsLetter(c)) {
      const std::size_t start = i;
      while (i < source.size() && IsNamePart(source[i])) ++i;
      std::string word = text::AsciiUpper(std::string(source.substr(start, i - start)));
      // "SIMILAR TO" is the predicate 2.5 already knew, not a name.
      const bool predicate = word == "SIMILAR" && NextWordIs(source, i, "TO");
      if (!predicate && IsReservedSinceFirebird3(word) &&
          std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(std::move(word));
    } else {
      // A number (with its exponent's letter) or a byte of a multi-byte character: no name starts
      // inside it.
      const bool nameFollows = (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
      ++i;
      while (nameFollows && i < source.size() && IsNamePart(source[i])) ++i;
    }
  }
  return words;
}

}  // namespace zelvano::operations
