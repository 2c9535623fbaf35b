#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <stdexcept>

#include "platform/Platform.h"
#include "settings/IniFile.h"
#include "settings/TextEncoding.h"
#include "support/RaisedError.h"
#include "support/ScopedImmutable.h"
#include "support/TempFolder.h"

namespace zelvano {
namespace {

std::string Utf16Le(std::string_view text) { return EncodeText(text, TextEncoding::Utf16Le).value(); }

// A file the program creates: in the system's 8-bit code page where there is one (Windows), UTF-8
// without a mark elsewhere.
std::string NewFileText(const std::string& utf8) {
  std::string ansi;
  return platform::Utf8ToAnsi(utf8, ansi) ? ansi : utf8;
}

struct ReadCase {
  const char* name;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, readsLikeTheWindowsProfileFunctions) {
  const auto& c = GetParam();
  test::TempFolder folder;
  const auto path = folder.Write("migracao.ini", c.content);
  EXPECT_EQ(ini::ReadString(path, c.section, c.key), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"exactNames", "[MIGRACAO]\r\nHOST=LOCALHOST\r\n", "MIGRACAO", "HOST", "LOCALHOST"},
        ReadCase{"lowerCaseSectionAndKey", "[migracao]\r\nhost=srv\r\n", "MIGRACAO", "HOST", "srv"},
        ReadCase{"blanksAroundNamesAndValue", "  [ MIGRACAO ]  \r\n  HOST  =  srv 1 \t\r\n", "MIGRACAO",
                 "HOST", "srv 1"},
        ReadCase{"emptyValue", "[MIGRACAO]\r\nHOST=\r\n", "MIGRACAO", "HOST", ""},
        ReadCase{"missingKey", "[MIGRACAO]\r\nPORTA=3050\r\n", "MIGRACAO", "HOST", ""},
        ReadCase{"missingSection", "[OUTRA]\r\nHOST=x\r\n", "MIGRACAO", "HOST", ""},
        ReadCase{"keyOfAnotherSection", "[OUTRA]\r\nHOST=x\r\n[MIGRACAO]\r\nPORTA=1\r\n", "MIGRACAO", "HOST",
                 ""},
        ReadCase{"unixLineEnds", "[MIGRACAO]\nHOST=a\nPORTA=3050\n", "MIGRACAO", "PORTA", "3050"},
        ReadCase{"lastLineWithoutEnd", "[MIGRACAO]\r\nPORTA=3050", "MIGRACAO", "PORTA", "3050"},
        ReadCase{"firstOfDuplicateKeys", "[MIGRACAO]\r\nHOST=a\r\nHOST=b\r\n", "MIGRACAO", "HOST", "a"},
        ReadCase{"equalsInsideValue", "[MIGRACAO]\r\nDATABASE=C:\\A=B.FDB\r\n", "MIGRACAO", "DATABASE",
                 "C:\\A=B.FDB"},
        ReadCase{"quotedValue", "[MIGRACAO]\r\nNOMEBACKUP=\" A B \"\r\n", "MIGRACAO", "NOMEBACKUP", " A B "},
        ReadCase{"windows1252File", "[CONEXAO]\r\nCAMINHO=C:\\S\xC3O.FDB\r\n", "CONEXAO", "CAMINHO",
                 "C:\\S\xC3\x83O.FDB"},
        ReadCase{"utf16File", Utf16Le("[CONEXAO]\r\nCAMINHO=C:\\SÃO.FDB\r\n"), "CONEXAO", "CAMINHO",
                 "C:\\SÃO.FDB"},
        ReadCase{"longValueCut", "[MIGRACAO]\r\nDATABASE=" + std::string(3000, 'x') + "\r\n", "MIGRACAO",
                 "DATABASE", std::string(2047, 'x')},
        ReadCase{"longValueCutByCharacters",
                 "\xEF\xBB\xBF[M]\r\nK=" + std::string(2046, 'x') + "\xC3\xA7\xC3\xA7\r\n", "M", "K",
                 std::string(2046, 'x') + "\xC3\xA7"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniReadTest, missingFileYieldsEmpty) {
  test::TempFolder folder;
  EXPECT_EQ(ini::ReadString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "HOST"), "");
}

TEST(IniReadTest, unreadableFileRaises) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  EXPECT_THROW(ini::ReadString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "HOST"),
               std::runtime_error);
}

#ifndef _WIN32
// A FIFO would block the reader until someone writes into it: it is refused without being opened.
TEST(IniReadTest, fifoIsRefusedWithoutWaiting) {
  test::TempFolder folder;
  const std::string path = folder.WithSeparator() + "migracao.ini";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  EXPECT_THROW(ini::ReadString(path, "MIGRACAO", "HOST"), std::runtime_error);
  EXPECT_THROW(ini::WriteString(path, "MIGRACAO", "HOST", "X"), std::runtime_error);
  EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
}
#endif

TEST(IniReadTest, severalKeysComeFromOneReadingInTheirOrder) {
  test::TempFolder folder;
  folder.Write("migracao.ini", "[OUTRA]\r\nHOST=NAO\r\n[MIGRACAO]\r\nporta=3050\r\nHOST= SERVIDOR \r\n");
  EXPECT_EQ(
      ini::ReadStrings(folder.WithSeparator() + "migracao.ini", "migracao", {"HOST", "PORTA", "DATABASE"}),
      (std::vector<std::string>{"SERVIDOR", "3050", ""}));
}

struct WriteCase {
  const char* name;
  std::string before;  // empty: no file
  const char* section;
  const char* key;
  const char* value;
  std::string after;
  friend void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }
};

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, writesLikeTheWindowsProfileFunctions) {
  const auto& c = GetParam();
  test::TempFolder folder;
  const auto path = folder.WithSeparator() + "migracao.ini";
  if (!c.before.empty()) folder.Write("migracao.ini", c.before);
  ini::WriteString(path, c.section, c.key, c.value);
  EXPECT_EQ(folder.Read("migracao.ini"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    testing::Values(
        WriteCase{"newFile", "", "MIGRACAO", "HOST", "LOCALHOST", "[MIGRACAO]\r\nHOST=LOCALHOST\r\n"},
        WriteCase{"replacesKeyInItsLine", "; kept\r\n[MIGRACAO]\r\nHOST=A\r\nPORTA=3050\r\n", "migracao",
                  "host", "B", "; kept\r\n[MIGRACAO]\r\nHOST=B\r\nPORTA=3050\r\n"},
        WriteCase{"missingKeyAtEndOfItsSection", "[MIGRACAO]\r\nHOST=A\r\n\r\n[OUTRA]\r\nX=1\r\n", "MIGRACAO",
                  "PORTA", "3050", "[MIGRACAO]\r\nHOST=A\r\nPORTA=3050\r\n\r\n[OUTRA]\r\nX=1\r\n"},
        WriteCase{"missingSectionAtEndOfFile", "[OUTRA]\r\nX=1\r\n", "MIGRACAO", "HOST", "A",
                  "[OUTRA]\r\nX=1\r\n[MIGRACAO]\r\nHOST=A\r\n"},
        WriteCase{"otherLinesKeptAsTheyStand", "[MIGRACAO]\r\n  weird line\r\nHOST = A \r\n", "MIGRACAO",
                  "PORTA", "1", "[MIGRACAO]\r\n  weird line\r\nHOST = A \r\nPORTA=1\r\n"},
        WriteCase{"unixLineEndsBecomeCrLf", "[MIGRACAO]\nHOST=A\n", "MIGRACAO", "HOST", "B",
                  "[MIGRACAO]\r\nHOST=B\r\n"},
        WriteCase{"valueWrittenUnchanged", "", "MIGRACAO", "NOMEBACKUP", "  a b  ",
                  "[MIGRACAO]\r\nNOMEBACKUP=  a b  \r\n"},
        WriteCase{"newFileInTheSystemCodePageElseUtf8", "", "MIGRACAO", "DATABASE", "C:\\SÃO.FDB",
                  "[MIGRACAO]\r\nDATABASE=" + NewFileText("C:\\SÃO.FDB") + "\r\n"},
        WriteCase{"windows1252FileStaysWindows1252", "[MIGRACAO]\r\nDATABASE=C:\\S\xC3O.FDB\r\n", "MIGRACAO",
                  "HOST", "A", "[MIGRACAO]\r\nDATABASE=C:\\S\xC3O.FDB\r\nHOST=A\r\n"},
        WriteCase{"windows1252FileThatCannotHoldTheValueBecomesMarkedUtf8",
                  "[MIGRACAO]\r\nDATABASE=C:\\S\xC3O.FDB\r\n", "MIGRACAO", "HOST", "\xE4\xB8\xAD",
                  "\xEF\xBB\xBF[MIGRACAO]\r\nDATABASE=C:\\S\xC3\x83O.FDB\r\nHOST=\xE4\xB8\xAD\r\n"},
        WriteCase{"utf16FileStaysUtf16", Utf16Le("[MIGRACAO]\r\nHOST=A\r\n"), "MIGRACAO", "HOST", "Ç",
                  Utf16Le("[MIGRACAO]\r\nHOST=Ç\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteTest, refusedWriteRaisesUnableToWriteWithTheFullPath) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  const auto path = folder.WithSeparator() + "migracao.ini";
  EXPECT_EQ(test::RaisedError<std::runtime_error>([&] { ini::WriteString(path, "MIGRACAO", "HOST", "A"); }),
            "Unable to write to " + path);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "migracao.ini"));
}

// What the operator types must never add lines of its own to the file.
TEST(IniWriteTest, lineBreakOrEmptyKeyIsRefusedAndTheFileStaysUnchanged) {
  test::TempFolder folder;
  const std::string before = "[MIGRACAO]\r\nHOST=A\r\n";
  folder.Write("migracao.ini", before);
  const auto path = folder.WithSeparator() + "migracao.ini";
  const std::array<std::array<const char*, 3>, 4> refused = {{{"MIGRACAO", "HOST", "B\r\n[X]\r\nY=1"},
                                                              {"MIGRACAO", "HOST", "B\n"},
                                                              {"MIGRACAO", "HO\rST", "B"},
                                                              {"MIGRACAO", "", "B"}}};
  for (const auto& [section, key, value] : refused) {
    EXPECT_THROW(ini::WriteString(path, section, key, value), std::runtime_error) << key << "=" << value;
    EXPECT_EQ(folder.Read("migracao.ini"), before);
  }
}

TEST(IniWriteTest, linkIsFollowedAndStaysALink) {
  test::TempFolder folder;
  folder.Write("real.ini", "[MIGRACAO]\r\nHOST=A\r\n");
  std::error_code error;
  std::filesystem::create_symlink(folder.Path() / "real.ini", folder.Path() / "migracao.ini", error);
  // mingw's standard library makes no symbolic links (and Windows grants them only to
  // administrators or in developer mode).
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ini::WriteString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "HOST", "B");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path() / "migracao.ini"));
  EXPECT_EQ(folder.Read("real.ini"), "[MIGRACAO]\r\nHOST=B\r\n");
}

#ifndef _WIN32
// POSIX permission bits; Windows keeps access rights in the file's ACL, which a rewrite in place
// leaves alone.
TEST(IniWriteTest, fileKeepsItsPermissions) {
  test::TempFolder folder;
  folder.Write("migracao.ini", "[MIGRACAO]\r\nHOST=A\r\n");
  const auto file = folder.Path() / "migracao.ini";
  using std::filesystem::perms;
  std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read);
  ini::WriteString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "HOST", "B");
  EXPECT_EQ(std::filesystem::status(file).permissions(),
            perms::owner_read | perms::owner_write | perms::group_read);
}
#endif

#ifndef _WIN32
// A file the system refuses to write: immutable (Linux's chattr), so that the refusal holds for
// root as well.
TEST(IniWriteTest, fileTheSystemRefusesToWriteIsLeftUnchanged) {
  test::TempFolder folder;
  const std::string before = "[MIGRACAO]\r\nHOST=A\r\n";
  const auto path = folder.Write("migracao.ini", before);
  const test::ScopedImmutable immutable(path);
  if (!immutable.Made()) GTEST_SKIP() << "this file system cannot make a file immutable";
  EXPECT_EQ(test::RaisedError<std::runtime_error>([&] { ini::WriteString(path, "MIGRACAO", "HOST", "B"); }),
            "Unable to write to " + path);
  EXPECT_EQ(folder.Read("migracao.ini"), before);
}
#endif

TEST(IniWriteTest, writtenValueReadsBack) {
  test::TempFolder folder;
  const auto path = folder.WithSeparator() + "migracao.ini";
  for (const char* key : {"HOST", "PORTA", "DATABASE", "LOCALBACKUP", "NOMEBACKUP"})
    ini::WriteString(path, "MIGRACAO", key, std::string(key) + "-value");
  EXPECT_EQ(folder.Read("migracao.ini"),
            "[MIGRACAO]\r\nHOST=HOST-value\r\nPORTA=PORTA-value\r\nDATABASE=DATABASE-value\r\n"
            "LOCALBACKUP=LOCALBACKUP-value\r\nNOMEBACKUP=NOMEBACKUP-value\r\n");
  EXPECT_EQ(ini::ReadString(path, "MIGRACAO", "LOCALBACKUP"), "LOCALBACKUP-value");
}

}  // namespace
}  // namespace zelvano
