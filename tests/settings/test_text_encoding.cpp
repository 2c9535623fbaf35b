/*
 * Tests the way from a file's bytes to UTF-8 and back. DecodeText returns the text together with
 * the encoding it found, which lets a later write through EncodeText keep that encoding;
 * NewFileEncoding gives the one for files that do not exist yet. How bytes without a mark are
 * taken depends on platform::HasAnsiCodePage, so the tests pick their expectations at run time.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/CodePage.h"
#include "settings/TextEncoding.h"

namespace zelvano::settings {
namespace {

struct DecodeCase {
  const char* name;
  // UTF-16 cases pass an explicit length to std::string, because their bytes include zeros and a
  // plain literal would end at the first one.
  std::string bytes;
  std::string utf8;
  TextEncoding encoding;
  // googletest finds this function by the argument's type and prints the case's name instead of
  // dumping the object's bytes.
  friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class DecodeTextTest : public testing::TestWithParam<DecodeCase> {};

// A mark decides everywhere. Without one, the content decides where there is no 8-bit system
// code page (the cases' expectations); on Windows the bytes are taken in that code page, whatever
// they hold, as the system's profile functions take them.
TEST_P(DecodeTextTest, decodesByMarkOrContent) {
  const auto& c = GetParam();
  const auto decoded = DecodeText(c.bytes);
  // Utf8 and Windows1252 are the two results the cases expect for bytes without a mark; the other
  // encodings in the table are recognised by theirs.
  const bool marked = c.encoding != TextEncoding::Utf8 && c.encoding != TextEncoding::Windows1252;
  if (marked || !platform::HasAnsiCodePage()) {
    EXPECT_EQ(decoded.utf8, c.utf8);
    EXPECT_EQ(decoded.encoding, c.encoding);
  } else {
    // The expected text is computed, not listed, because the system's code page is not known in
    // advance.
    std::string inCodePage;
    ASSERT_TRUE(platform::AnsiToUtf8(c.bytes, inCodePage));
    EXPECT_EQ(decoded.utf8, inCodePage);
    EXPECT_EQ(decoded.encoding, TextEncoding::Ansi);
  }
}

// Some literals are split because a hexadecimal escape takes in every hex digit that follows, so
// \xBF directly before A would be read as \xBFA. In utf16Surrogates the units D83D and DE00 join
// to U+1F600, which is F0 9F 98 80 in UTF-8. In overlongUtf8IsNotUtf8 the bytes C0 AF would be a
// slash in a longer form than UTF-8 allows, so they are taken as two Windows-1252 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextTest,
    testing::Values(
        DecodeCase{"plainAscii", "HOST=X\r\n", "HOST=X\r\n", TextEncoding::Utf8},
        DecodeCase{"validUtf8", "A=Migra\xC3\xA7\xC3\xA3o", "A=Migra\xC3\xA7\xC3\xA3o", TextEncoding::Utf8},
        DecodeCase{"utf8Bom",
                   "\xEF\xBB\xBF"
                   "A=\xC3\xA7",
                   "A=\xC3\xA7", TextEncoding::Utf8Bom},
        DecodeCase{"utf16LeBom",
                   std::string("\xFF\xFE"
                               "A\0=\0\xE7\0",
                               8),
                   "A=\xC3\xA7", TextEncoding::Utf16Le},
        DecodeCase{"utf16BeBom", std::string("\xFE\xFF\0A\0=\0\xE7", 8), "A=\xC3\xA7", TextEncoding::Utf16Be},
        DecodeCase{"utf16Surrogates", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80",
                   TextEncoding::Utf16Le},
        DecodeCase{"windows1252Accents", "C:\\MIGRA\xC7\xC3O", "C:\\MIGRA\xC3\x87\xC3\x83O",
                   TextEncoding::Windows1252},
        DecodeCase{"windows1252EuroSign", "\x80", "\xE2\x82\xAC", TextEncoding::Windows1252},
        DecodeCase{"overlongUtf8IsNotUtf8", "\xC0\xAF", "\xC3\x80\xC2\xAF", TextEncoding::Windows1252},
        DecodeCase{"truncatedUtf8IsNotUtf8", "A\xC3", "A\xC3\x83", TextEncoding::Windows1252}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeTextTest, roundTripsEveryEncoding) {
  // The Ã is needed for the Windows-1252 round: it is encoded as C3 with the letter O after it,
  // which is not valid UTF-8. Plain ASCII would come back reported as Utf8.
  const std::string text = "[MIGRACAO]\r\nDATABASE=C:\\DADOS\\SÃO PAULO.FDB\r\n";
  std::vector<TextEncoding> encodings = {TextEncoding::Utf8Bom, TextEncoding::Utf16Le, TextEncoding::Utf16Be};
  // Without a mark: the system's 8-bit code page where there is one, else UTF-8 and Windows-1252.
  if (platform::HasAnsiCodePage()) {
    encodings.push_back(TextEncoding::Ansi);
  } else {
    encodings.push_back(TextEncoding::Utf8);
    encodings.push_back(TextEncoding::Windows1252);
  }
  for (auto encoding : encodings) {
    const auto encoded = EncodeText(text, encoding);
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = DecodeText(*encoded);
    EXPECT_EQ(decoded.utf8, text);
    EXPECT_EQ(decoded.encoding, encoding);
  }
}

TEST(EncodeTextTest, windows1252RefusesWhatItCannotHold) {
  EXPECT_EQ(EncodeText("a\xE2\x82\xAC", TextEncoding::Windows1252), std::optional<std::string>("a\x80"));
  // 中 has no byte in Windows-1252, and the result is empty instead of holding a substitute
  // character. The euro sign does have one, 80.
  EXPECT_EQ(EncodeText("a\xE4\xB8\xAD", TextEncoding::Windows1252), std::nullopt);
}

TEST(EncodeTextTest, newFilesUseTheAnsiCodePageWhereThereIsOneElseUtf8) {
  EXPECT_EQ(NewFileEncoding(), platform::HasAnsiCodePage() ? TextEncoding::Ansi : TextEncoding::Utf8);
}

}  // namespace
}  // namespace zelvano::settings
