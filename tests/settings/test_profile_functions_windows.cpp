// Windows only: our INI store beside the system's own profile functions on the same files, on the
// cases of support/ProfileCases.h. Each case states what Windows gives; the system functions must
// give it too, except under Wine in the cases marked with how Wine differs.
#include <gtest/gtest.h>

#include <string>

#include "platform/Files.h"
#include "settings/IniFile.h"
#include "support/ProfileCases.h"
#include "support/TempFolder.h"
#include "support/WindowsHeaders.h"

namespace zelvano::settings {
namespace {

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::wstring Wide(const std::string& utf8) { return platform::ToPath(utf8).wstring(); }
std::string Utf8(const std::wstring& wide) { return platform::FromPath(std::filesystem::path(wide)); }

// As the program's original settings class asks: a 2048-character buffer.
std::string SystemRead(const std::string& path, const char* section, const char* key) {
  std::wstring buffer(2048, L'\0');
  const DWORD length = GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), L"", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), Wide(path).c_str());
  buffer.resize(length);
  return Utf8(buffer);
}

void SystemWrite(const std::string& path, const char* section, const char* key, const char* value) {
  ASSERT_TRUE(WritePrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(value).c_str(),
                                         Wide(path).c_str()));
  // The system keeps written profiles in a cache; this writes it out.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, Wide(path).c_str());
}

class ProfileReadTest : public testing::TestWithParam<test::ProfileReadCase> {};

TEST_P(ProfileReadTest, ourStoreReadsWhatTheSystemReads) {
  const auto& c = GetParam();
  test::TempFolder folder;
  const auto path = folder.Write("perfil.ini", c.content);
  EXPECT_EQ(ini::ReadString(path, c.section, c.key), c.windows);
  const bool wineDiffers = UnderWine() && c.wineDiffers;
  EXPECT_EQ(SystemRead(path, c.section, c.key), wineDiffers ? c.wine : c.windows)
      << (wineDiffers ? c.wineDiffers : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileReadTest, testing::ValuesIn(test::ProfileReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class ProfileWriteTest : public testing::TestWithParam<test::ProfileWriteCase> {};

TEST_P(ProfileWriteTest, ourStoreWritesWhatTheSystemWrites) {
  const auto& c = GetParam();
  test::TempFolder ours;
  test::TempFolder system;
  if (!c.before.empty()) {
    ours.Write("perfil.ini", c.before);
    system.Write("perfil.ini", c.before);
  }
  ini::WriteString(ours.WithSeparator() + "perfil.ini", c.section, c.key, c.value);
  SystemWrite(system.WithSeparator() + "perfil.ini", c.section, c.key, c.value);
  EXPECT_EQ(ours.Read("perfil.ini"), c.windows);
  const bool wineDiffers = UnderWine() && c.wineDiffers;
  EXPECT_EQ(system.Read("perfil.ini"), wineDiffers ? c.wine : c.windows)
      << (wineDiffers ? c.wineDiffers : "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteTest, testing::ValuesIn(test::ProfileWriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvano::settings
