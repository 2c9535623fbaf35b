#include "download/ResponseHeaders.h"

#include <algorithm>
#include <charconv>

#include "text/Text.h"

namespace zelvano::download {

namespace {

constexpr std::size_t kMaxValidatorLength = 256;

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
  if (!text::StartsWithIgnoringAsciiCase(value, "bytes ")) return std::nullopt;
  value = text::TrimBlanksAndLineEnds(value.substr(6));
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

void ResponseHeaders::Read(std::string_view line) {
  if (text::StartsWithIgnoringAsciiCase(line, "HTTP/")) {
    *this = ResponseHeaders();
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = text::TrimBlanksAndLineEnds(line.substr(colon + 1));
  if (text::EqualsIgnoringAsciiCase(name, "Content-Range"))
    range_ = ParseContentRange(value);
  else if (text::EqualsIgnoringAsciiCase(name, "ETag"))
    etag_ = value;
  else if (text::EqualsIgnoringAsciiCase(name, "Last-Modified"))
    lastModified_ = value;
}

// A weak ETag never matches in If-Range, so it would turn every resume into a whole download.
std::string ResponseHeaders::Validator() const {
  if (!etag_.empty() && !text::StartsWithIgnoringAsciiCase(etag_, "W/") && IsSendable(etag_)) return etag_;
  if (IsSendable(lastModified_)) return lastModified_;
  return "";
}

bool ResponseHeaders::IsSendable(std::string_view value) {
  return !value.empty() && value.size() <= kMaxValidatorLength &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

}  // namespace zelvano::download
