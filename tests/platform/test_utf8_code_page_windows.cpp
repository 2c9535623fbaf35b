// Windows only, under UTF-8 as the system's 8-bit code page (this program's manifest asks for it,
// as Windows' "Beta: UTF-8" option does for every program). That code page refuses the flags the
// conversion to other code pages uses; text must still convert, and files the program creates
// are then UTF-8.
#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"
#include "settings/IniFile.h"
#include "support/TempFolder.h"
#include "support/WindowsHeaders.h"

namespace zelvano {
namespace {

class Utf8CodePageTest : public testing::Test {
 protected:
  void SetUp() override {
    if (GetACP() != CP_UTF8)
      GTEST_SKIP() << "this system ignores the manifest's activeCodePage (code page " << GetACP() << ")";
  }
};

TEST_F(Utf8CodePageTest, textConvertsBothWaysUnchanged) {
  for (const std::string text : {"", "LOCALHOST", "C:\\DADOS\\SÃO JOSÉ.FDB", "中文 €"}) {
    std::string ansi = "not converted";
    ASSERT_TRUE(platform::Utf8ToAnsi(text, ansi)) << text;
    EXPECT_EQ(ansi, text);
    std::string back;
    ASSERT_TRUE(platform::AnsiToUtf8(ansi, back));
    EXPECT_EQ(back, text);
  }
}

TEST_F(Utf8CodePageTest, newSettingsFileIsUtf8) {
  test::TempFolder folder;
  settings::ini::WriteString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "DATABASE", "C:\\SÃO.FDB");
  EXPECT_EQ(folder.Read("migracao.ini"), "[MIGRACAO]\r\nDATABASE=C:\\SÃO.FDB\r\n");
  EXPECT_EQ(settings::ini::ReadString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "DATABASE"),
            "C:\\SÃO.FDB");
}

}  // namespace
}  // namespace zelvano
