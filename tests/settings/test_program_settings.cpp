/*
 * Checks that ReadProgramSettings takes its values from zelvano3.ini in the given folder and falls
 * back to a default for a key that is missing or empty.
 */
#include <gtest/gtest.h>

#include "platform/Libraries.h"
#include "settings/ProgramSettings.h"
#include "support/TempFolder.h"

namespace zelvano::settings {
namespace {

TEST(ProgramSettingsTest, missingFileGivesDefaultsAndNoPassword) {
  test::TempFolder folder;
  const auto settings = ReadProgramSettings(folder.WithSeparator());
  EXPECT_EQ(settings.user, "SYSDBA");
  EXPECT_EQ(settings.password, "");
  EXPECT_EQ(settings.downloadUrl, "http://download.zelvano.invalid/programas");
  EXPECT_EQ(settings.publicKey, "");
  // Asked of the platform code instead of written out, so the check holds on each system.
  EXPECT_EQ(settings.firebird3Client, platform::DefaultFbClient3());
}

TEST(ProgramSettingsTest, fileValuesOverrideDefaultsAndEmptyKeysKeepThem) {
  test::TempFolder folder;
  // Section and keys match in any letter case. The SENHA line is split at its first equals sign
  // only, so the second one stays in the value, while the outer blanks go.
  folder.Write("zelvano3.ini",
               "[programa]\r\nusuario=ADMIN\r\nSENHA= s3cr=t \r\nURLDOWNLOAD=https://h/p\r\n"
               "CHAVEPUBLICA=RWQkey\r\nFBCLIENT3=\r\n");
  const auto settings = ReadProgramSettings(folder.WithSeparator());
  EXPECT_EQ(settings.user, "ADMIN");
  EXPECT_EQ(settings.password, "s3cr=t");
  EXPECT_EQ(settings.downloadUrl, "https://h/p");
  EXPECT_EQ(settings.publicKey, "RWQkey");
  EXPECT_EQ(settings.firebird3Client, platform::DefaultFbClient3());
}

}  // namespace
}  // namespace zelvano::settings
