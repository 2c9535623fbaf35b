// Windows only: our INI store beside the system's own profile functions on the same files. Each
// case states what Windows gives; the system functions must give it too, except under Wine in the
// cases marked with how Wine differs (there the case says what Wine gives instead, and why the
// program follows Windows).
#include <gtest/gtest.h>

#include <string>

#include "platform/Platform.h"
#include "settings/IniFile.h"
#include "support/TempFolder.h"
#include "support/WindowsHeaders.h"

namespace zelvano {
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

struct ReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::string windows;
  const char* wineDiffers = nullptr;  // how, and why we follow Windows
  std::string wine = {};
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class ProfileReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileReadTest, ourStoreReadsWhatTheSystemReads) {
  const auto& c = GetParam();
  test::TempFolder folder;
  const auto path = folder.Write("perfil.ini", c.content);
  EXPECT_EQ(ini::ReadString(path, c.section, c.key), c.windows);
  const bool wineDiffers = UnderWine() && c.wineDiffers;
  EXPECT_EQ(SystemRead(path, c.section, c.key), wineDiffers ? c.wine : c.windows)
      << (wineDiffers ? c.wineDiffers : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileReadTest,
    testing::Values(ReadCase{"namesIgnoreCase", "[migracao]\r\nhost=srv\r\n", "MIGRACAO", "HOST", "srv"},
                    ReadCase{"blanksAroundNamesAndValueTrimmed",
                             "  [ MIGRACAO ]  \r\n  HOST  =  srv 1 \t\r\n", "MIGRACAO", "HOST", "srv 1"},
                    ReadCase{"emptyValue", "[MIGRACAO]\r\nHOST=\r\n", "MIGRACAO", "HOST", ""},
                    ReadCase{"keyOfAnotherSection", "[OUTRA]\r\nHOST=x\r\n[MIGRACAO]\r\nPORTA=1\r\n",
                             "MIGRACAO", "HOST", ""},
                    ReadCase{"doubleQuotesRemoved", "[M]\r\nK=\" A B \"\r\n", "M", "K", " A B "},
                    ReadCase{"singleQuotesRemoved", "[M]\r\nK=' A B '\r\n", "M", "K", " A B "},
                    ReadCase{"unpairedQuoteKept", "[M]\r\nK=\"A B\r\n", "M", "K", "\"A B"},
                    ReadCase{"semicolonInsideValueIsNoComment", "[M]\r\nK=a ; b\r\n", "M", "K", "a ; b"},
                    ReadCase{"commentLineIsNoKey", "[M]\r\n;K=a\r\nK=b\r\n", "M", "K", "b"},
                    ReadCase{"firstOfDuplicateKeys", "[M]\r\nK=a\r\nK=b\r\n", "M", "K", "a"},
                    ReadCase{"firstOfDuplicateSections", "[M]\r\nA=1\r\n[X]\r\n[M]\r\nK=b\r\n", "M", "K", ""},
                    ReadCase{"equalsInsideValue", "[M]\r\nK=C:\\A=B.FDB\r\n", "M", "K", "C:\\A=B.FDB"},
                    ReadCase{"unixLineEnds", "[M]\nA=1\nK=2\n", "M", "K", "2"},
                    ReadCase{"lastLineWithoutEnd", "[M]\r\nK=3050", "M", "K", "3050"},
                    ReadCase{"longValueCutToTheBuffer", "[M]\r\nK=" + std::string(3000, 'x') + "\r\n", "M",
                             "K", std::string(2047, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriteCase {
  const char* name;
  std::string before;  // empty: no file
  const char* section;
  const char* key;
  const char* value;
  std::string windows;
  const char* wineDiffers = nullptr;
  std::string wine = {};
  friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
};

class ProfileWriteTest : public testing::TestWithParam<WriteCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    testing::Values(
        WriteCase{"newFile", "", "MIGRACAO", "HOST", "LOCALHOST", "[MIGRACAO]\r\nHOST=LOCALHOST\r\n"},
        WriteCase{"newKeyAtEndOfItsSection", "[M]\r\nA=1\r\n[X]\r\nB=2\r\n", "M", "K", "v",
                  "[M]\r\nA=1\r\nK=v\r\n[X]\r\nB=2\r\n"},
        WriteCase{"newSectionAtEndOfFile", "[X]\r\nB=2\r\n", "M", "K", "v", "[X]\r\nB=2\r\n[M]\r\nK=v\r\n"},
        WriteCase{"spellingOfSectionAndKeyKept", "[Migracao]\r\nHost=A\r\n", "MIGRACAO", "HOST", "B",
                  "[Migracao]\r\nHost=B\r\n"},
        WriteCase{"otherLinesKeptAsTheyStand", "; nota\r\n[M]\r\n  A = 1 \r\n\r\nK=old\r\n", "M", "K", "new",
                  "; nota\r\n[M]\r\n  A = 1 \r\n\r\nK=new\r\n",
                  "Wine writes the whole file anew from what it parsed, names and values trimmed and empty "
                  "lines dropped; Windows changes the key's line only, and an operator's layout must survive "
                  "a change made by the dialog",
                  "; nota\r\n[M]\r\nA=1\r\nK=new\r\n"},
        WriteCase{"unixLineEndsBecomeCrLf", "[M]\nK=a\n", "M", "K", "b", "[M]\r\nK=b\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvano
