#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "settings/ProgramSettings.h"
#include "support/TempFolder.h"

namespace zelvano {
namespace {

TEST(ProgramSettingsTest, missingFileGivesDefaultsAndNoPassword) {
  test::TempFolder folder;
  const auto settings = LerProgramSettings(folder.withSeparator());
  EXPECT_EQ(settings.Usuario, "SYSDBA");
  EXPECT_EQ(settings.Senha, "");
  EXPECT_EQ(settings.UrlDownload, "http://download.zelvano.invalid/programas");
  EXPECT_EQ(settings.ChavePublica, "");
  EXPECT_EQ(settings.FbClient3, platform::DefaultFbClient3());
}

TEST(ProgramSettingsTest, fileValuesOverrideDefaultsAndEmptyKeysKeepThem) {
  test::TempFolder folder;
  folder.write("zelvano3.ini",
               "[programa]\r\nusuario=ADMIN\r\nSENHA= s3cr=t \r\nURLDOWNLOAD=https://h/p\r\n"
               "CHAVEPUBLICA=RWQkey\r\nFBCLIENT3=\r\n");
  const auto settings = LerProgramSettings(folder.withSeparator());
  EXPECT_EQ(settings.Usuario, "ADMIN");
  EXPECT_EQ(settings.Senha, "s3cr=t");
  EXPECT_EQ(settings.UrlDownload, "https://h/p");
  EXPECT_EQ(settings.ChavePublica, "RWQkey");
  EXPECT_EQ(settings.FbClient3, platform::DefaultFbClient3());
}

}  // namespace
}  // namespace zelvano
