#include "download/AnswerHeaders.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zelvano {

namespace {

constexpr std::size_t kMaxValidatorLength = 256;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

std::string_view Trimmed(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the digits at the start of `text` and drops them from it; false when there are none.
bool TakeNumber(std::string_view& text, std::int64_t& number) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool TakeChar(std::string_view& text, char expected) {
  if (text.empty() || text.front() != expected) return false;
  text.remove_prefix(1);
  return true;
}

// "bytes FIRST-LAST/TOTAL" or "bytes FIRST-LAST/*"; anything else is no range at all.
std::optional<ContentRange> ParseContentRange(std::string_view value) {
  if (!StartsWithNoCase(value, "bytes ")) return std::nullopt;
  value = Trimmed(value.substr(6));
  ContentRange range;
  if (!TakeNumber(value, range.first) || !TakeChar(value, '-') || !TakeNumber(value, range.last) ||
      !TakeChar(value, '/'))
    return std::nullopt;
  if (value != "*" && !(TakeNumber(value, range.total) && value.empty() && range.total > range.last))
    return std::nullopt;
  if (range.first < 0 || range.last < range.first) return std::nullopt;
  return range;
}

}  // namespace

void AnswerHeaders::Read(std::string_view line) {
  if (StartsWithNoCase(line, "HTTP/")) {
    *this = AnswerHeaders();
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon + 1);
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (StartsWithNoCase(name, "Content-Range:") && name.size() == 14)
    range_ = ParseContentRange(value);
  else if (StartsWithNoCase(name, "ETag:") && name.size() == 5)
    etag_ = value;
  else if (StartsWithNoCase(name, "Last-Modified:") && name.size() == 14)
    lastModified_ = value;
}

// A weak ETag never matches in If-Range, so it would turn every resume into a whole download.
std::string AnswerHeaders::Validator() const {
  if (!etag_.empty() && !StartsWithNoCase(etag_, "W/") && IsSendable(etag_)) return etag_;
  if (IsSendable(lastModified_)) return lastModified_;
  return "";
}

bool AnswerHeaders::IsSendable(std::string_view value) {
  return !value.empty() && value.size() <= kMaxValidatorLength &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

}  // namespace zelvano
