#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "settings/TextEncoding.h"

namespace zelvano {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string utf8;
  TextEncoding encoding;
  friend void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }
};

class DecodeTextTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextTest, decodesByMarkOrContent) {
  const auto& c = GetParam();
  const auto decoded = DecodeText(c.bytes);
  EXPECT_EQ(decoded.utf8, c.utf8);
  EXPECT_EQ(decoded.encoding, c.encoding);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextTest,
    testing::Values(
        DecodeCase{"plainAscii", "HOST=X\r\n", "HOST=X\r\n", TextEncoding::Utf8},
        DecodeCase{"validUtf8", "A=Migra\xC3\xA7\xC3\xA3o", "A=Migra\xC3\xA7\xC3\xA3o", TextEncoding::Utf8},
        DecodeCase{"utf8Bom", "\xEF\xBB\xBF" "A=\xC3\xA7", "A=\xC3\xA7", TextEncoding::Utf8Bom},
        DecodeCase{"utf16LeBom", std::string("\xFF\xFE" "A\0=\0\xE7\0", 8), "A=\xC3\xA7", TextEncoding::Utf16Le},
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
  const std::string text = "[MIGRACAO]\r\nDATABASE=C:\\DADOS\\SÃO PAULO.FDB\r\n";
  for (auto encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom, TextEncoding::Utf16Le, TextEncoding::Utf16Be,
                        TextEncoding::Windows1252}) {
    const auto encoded = EncodeText(text, encoding);
    ASSERT_TRUE(encoded.has_value());
    const auto decoded = DecodeText(*encoded);
    EXPECT_EQ(decoded.utf8, text);
    EXPECT_EQ(decoded.encoding, encoding);
  }
}

TEST(EncodeTextTest, windows1252RefusesWhatItCannotHold) {
  EXPECT_EQ(EncodeText("a\xE2\x82\xAC", TextEncoding::Windows1252), std::optional<std::string>("a\x80"));
  EXPECT_EQ(EncodeText("a\xE4\xB8\xAD", TextEncoding::Windows1252), std::nullopt);
}

TEST(EncodeTextTest, newFilesAreUtf8WhereThereIsNoAnsiCodePage) {
  if (platform::HasAnsiCodePage()) GTEST_SKIP() << "this system has an 8-bit code page";
  EXPECT_EQ(NewFileEncoding(), TextEncoding::Utf8);
}

}  // namespace
}  // namespace zelvano
