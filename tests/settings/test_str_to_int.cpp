/*
 * Runs StrToInt over a table of texts: an optional sign, then decimal digits, or hexadecimal ones
 * after $ or 0x, must give a number in the range of a signed 32-bit integer, and anything else an
 * exception that quotes the text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "settings/StrToInt.h"
#include "support/RaisedError.h"

namespace zelvano::settings {
namespace {

using test::RaisedError;

TEST(StrToIntTest, decimalOrHexadecimalIn32BitsElseConversionError) {
  // Hexadecimal text states a magnitude, not a bit pattern: $80000000 is 2147483648 and is
  // refused, while -0x80000000 is just within range. The lowest value is written as -2147483647 -
  // 1 because 2147483648 does not fit an int before the minus is applied.
  const struct {
    const char* text;
    std::optional<int> value;  // none: not a valid integer value
  } cases[] = {
      {"3050", 3050},
      {"+3050", 3050},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"$BEA", 0xBEA},
      {"$bea", 0xBEA},
      {"0xBEA", 0xBEA},
      {"0XBEA", 0xBEA},
      {"+0xbea", 0xBEA},
      {"-$BEA", -0xBEA},
      {"$7FFFFFFF", 2147483647},
      {"-0x80000000", -2147483647 - 1},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"30 50", std::nullopt},
      {" 3050", std::nullopt},
      {"3050x", std::nullopt},
      {"+", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$G1", std::nullopt},
      {"$+1", std::nullopt},
      {"0x-1", std::nullopt},
      {"$$1", std::nullopt},
      {"00x1", std::nullopt},
      {"BEA", std::nullopt},
      {"2147483648", std::nullopt},
      {"$80000000", std::nullopt},
      {"0x100000000", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    // Adds the text to any failure message below, since all rows share the same two checks.
    SCOPED_TRACE(c.text);
    if (c.value) {
      EXPECT_EQ(StrToInt(c.text), *c.value);
    } else {
      EXPECT_EQ(RaisedError([&] { (void)StrToInt(c.text); }),
                "'" + std::string(c.text) + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace zelvano::settings
