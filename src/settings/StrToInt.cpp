/*
 * Converts text in three steps: strip one sign and one base prefix, check every remaining
 * character, then convert and test the range. For "-$1F" the sign and "$" are skipped, "1F" gives
 * 31 and the result is -31.
 */
#include "settings/StrToInt.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace zelvano::settings {

int StrToInt(const std::string& text) {
  const auto invalid = [&] { return std::runtime_error("'" + text + "' is not a valid integer value"); };
  const bool negative = !text.empty() && text[0] == '-';
  std::size_t digitsFrom = (!text.empty() && (text[0] == '+' || negative)) ? 1 : 0;
  int base = 10;
  if (text.compare(digitsFrom, 1, "$") == 0) {
    base = 16;
    digitsFrom += 1;
  } else if (text.compare(digitsFrom, 2, "0x") == 0 || text.compare(digitsFrom, 2, "0X") == 0) {
    base = 16;
    digitsFrom += 2;
  }
  const std::string digits = text.substr(digitsFrom);
  const char* const allowed = base == 16 ? "0123456789abcdefABCDEF" : "0123456789";
  // strtoll alone would skip leading blanks, accept a second sign and stop quietly at trailing
  // text.
  if (digits.empty() || digits.find_first_not_of(allowed) != std::string::npos) throw invalid();
  errno = 0;
  const long long magnitude = std::strtoll(digits.c_str(), nullptr, base);
  // The sign goes on before the range test, so "-2147483648" passes while "2147483648" is refused.
  const long long value = negative ? -magnitude : magnitude;
  if (errno == ERANGE || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    throw invalid();
  }
  return static_cast<int>(value);
}

}  // namespace zelvano::settings
