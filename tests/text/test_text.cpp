/*
 * Checks the text helpers that compare, change case and trim, each through a table of cases run in
 * a loop. The tables hold ordinary values such as header names and paths beside bytes that a
 * careless rule would change: neighbours of the letter ranges, UTF-8 sequences and single bytes
 * above 0x7F. The helpers work on bytes and know ASCII letters and a fixed set of blanks, whatever
 * the encoding of the rest. The tests share no state beyond the two constants, so their order
 * doesn't matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/Text.h"

namespace zelvano::text {
namespace {

// "É" and "é" in UTF-8, and the same letters as single Windows-1252 bytes: never folded.
constexpr std::string_view kUtf8UpperE = "\xC3\x89";
// Differs from the upper-case form only in its last byte, 0x89 against 0xA9: the same 0x20 that
// separates "A" from "a".
constexpr std::string_view kUtf8LowerE = "\xC3\xA9";

TEST(TextTest, comparisonIgnoringAsciiCase_foldsOnlyTheAsciiLetters) {
  struct Case {
    std::string_view text;
    std::string_view other;
    bool equal;
    // Whether text begins with other, not the reverse: "ETag" does not start with "ETags", while
    // an empty other starts any text.
    bool startsWithOther;
  };
  const Case cases[] = {
      {"Content-Range", "content-range", true, true},
      {"LAST-MODIFIED", "Last-Modified", true, true},
      {"Update.exe", "UPDATE.EXE", true, true},
      {"W/\"v1\"", "w/", false, true},
      {"HTTP/1.1 206", "http/", false, true},
      {"ETag", "ETags", false, false},
      {"host", "hosp", false, false},
      {"", "", true, true},
      {"x", "", false, true},
      // Bytes 0x20 apart that are not letters: a fold by bit would take them for one another.
      {"@", "`", false, false},
      {"[", "{", false, false},
      {"^_", "~\x7F", false, false},
      {"1", "\x11", false, false},
      {kUtf8UpperE, kUtf8LowerE, false, false},
      {"\xC9", "\xE9", false, false},
      {"A\xC9", "a\xC9", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " | " + std::string(c.other));
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.text, c.other), c.equal);
    // Swapped arguments must give the same answer, so each row tests equality both ways; the
    // prefix test has a direction and runs once.
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.other, c.text), c.equal);
    EXPECT_EQ(StartsWithIgnoringAsciiCase(c.text, c.other), c.startsWithOther);
  }
}

TEST(TextTest, asciiUpperAndLower_changeOnlyTheAsciiLetters) {
  struct Case {
    std::string text;
    std::string upper;
    std::string lower;
  };
  // "@" and "[" stand just outside A to Z, "`" and "{" just outside a to z, so a range one
  // character too wide shows up here.
  const Case cases[] = {
      {"c:\\dados\\bdzarnek.fdb", "C:\\DADOS\\BDZARNEK.FDB", "c:\\dados\\bdzarnek.fdb"},
      {"LocalHost", "LOCALHOST", "localhost"},
      {"az AZ 09", "AZ AZ 09", "az az 09"},
      {"[@`{", "[@`{", "[@`{"},
      {"Caf" + std::string(kUtf8LowerE), "CAF" + std::string(kUtf8LowerE), "caf" + std::string(kUtf8LowerE)},
      {std::string(kUtf8UpperE) + "x", std::string(kUtf8UpperE) + "X", std::string(kUtf8UpperE) + "x"},
      {"\xC9\xE9", "\xC9\xE9", "\xC9\xE9"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AsciiUpper(c.text), c.upper);
    EXPECT_EQ(AsciiLower(c.text), c.lower);
  }
}

TEST(TextTest, trimming_removesOnlyItsOwnBlanksAndOnlyAtTheEnds) {
  struct Case {
    std::string_view text;
    std::string_view withoutBlanks;
    std::string_view withoutBlanksAndLineEnds;
  };
  // The second column keeps line ends: in " \r\n\t " the blanks go from both sides and "\r\n" is
  // left, while the third column is empty.
  const Case cases[] = {
      {"  srv 1 \t", "srv 1", "srv 1"},
      {"\tvalor", "valor", "valor"},
      {" bytes 0-9/10\r\n", "bytes 0-9/10\r\n", "bytes 0-9/10"},
      {"\r\n\"v1\"", "\r\n\"v1\"", "\"v1\""},
      {"a \r\n b", "a \r\n b", "a \r\n b"},
      {" \r\n\t ", "\r\n", ""},
      {" \t ", "", ""},
      {"", "", ""},
      // Blanks of other rules stay: vertical tab, form feed, the no-break space.
      {"\v\fvalor\v", "\v\fvalor\v", "\v\fvalor\v"},
      {"\xC2\xA0valor\xC2\xA0", "\xC2\xA0valor\xC2\xA0", "\xC2\xA0valor\xC2\xA0"},
  };
  for (const auto& c : cases) {
    // PrintToString escapes tabs and line ends, so a failing row can be told apart in the log.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(TrimBlanks(c.text), c.withoutBlanks);
    EXPECT_EQ(TrimBlanksAndLineEnds(c.text), c.withoutBlanksAndLineEnds);
  }
}

}  // namespace
}  // namespace zelvano::text
