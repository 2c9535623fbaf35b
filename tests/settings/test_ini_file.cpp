/*
 * Runs ini::ReadString, ini::ReadStrings and ini::WriteString on real files in a temporary folder
 * of each test's own. Two parameterised suites take tables of cases: a read case gives the file's
 * bytes and the UTF-8 value expected from them, a write case gives the bytes before and after one
 * write. The plain tests cover what such a table cannot state: a missing file, a folder or FIFO in
 * the file's place, refused input, links, permissions and files the system will not write. Results
 * of writing are compared as raw bytes, so that encoding, line ends and untouched lines count as
 * well.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <array>
#include <stdexcept>

#include "platform/CodePage.h"
#include "settings/IniFile.h"
#include "settings/TextEncoding.h"
#include "support/ProfileCases.h"
#include "support/RaisedError.h"
#include "support/ScopedImmutable.h"
#include "support/TempFolder.h"

namespace zelvano::settings {
namespace {

// EncodeText puts the byte order mark in front itself, so the texts passed here hold none. value()
// throws if the text cannot be encoded.
std::string Utf16Le(std::string_view text) { return EncodeText(text, TextEncoding::Utf16Le).value(); }

// A file the program creates: in the system's 8-bit code page where there is one (Windows), UTF-8
// without a mark elsewhere.
std::string NewFileText(const std::string& utf8) {
  std::string ansi;
  // Under code page 1252 the Ã of SÃO becomes the single byte C3; where the conversion returns
  // false the text stays as it came, with Ã as C3 83.
  return platform::Utf8ToAnsi(utf8, ansi) ? ansi : utf8;
}

using test::ProfileReadCase;
using test::ProfileWriteCase;

// The plain TESTs below may share this name although they do not use the fixture: googletest
// registers the parameterised ones under the instantiation's prefix, as in Profile/IniReadTest,
// and so sees separate suites.
class IniReadTest : public testing::TestWithParam<ProfileReadCase> {};

// The expected value is the case's `windows` field on every platform; what a case says of Wine
// plays no part here, because the store has to match Windows wherever it runs.
TEST_P(IniReadTest, readsLikeTheWindowsProfileFunctions) {
  const auto& c = GetParam();
  test::TempFolder folder;
  const auto path = folder.Write("migracao.ini", c.content);
  // The limit on a value's length counts characters, not bytes: longValueCutByCharacters stores
  // 2046 x and two ç, 2048 characters, and gets 2047 back, which already take 2048 bytes in UTF-8.
  EXPECT_EQ(ini::ReadString(path, c.section, c.key), c.windows);
}

// The case's name becomes part of the test's name, so it must be unique within the instantiation
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Profile, IniReadTest, testing::ValuesIn(test::ProfileReadCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// How the bytes of a file become text, which on Windows depends on the system's code page.
INSTANTIATE_TEST_SUITE_P(
    Encodings, IniReadTest,
    testing::Values(ProfileReadCase{"windows1252File", "[CONEXAO]\r\nCAMINHO=C:\\S\xC3O.FDB\r\n", "CONEXAO",
                                    "CAMINHO", "C:\\S\xC3\x83O.FDB"},
                    ProfileReadCase{"utf16File", Utf16Le("[CONEXAO]\r\nCAMINHO=C:\\SÃO.FDB\r\n"), "CONEXAO",
                                    "CAMINHO", "C:\\SÃO.FDB"},
                    ProfileReadCase{"longValueCutByCharacters",
                                    "\xEF\xBB\xBF[M]\r\nK=" + std::string(2046, 'x') + "\xC3\xA7\xC3\xA7\r\n",
                                    "M", "K", std::string(2046, 'x') + "\xC3\xA7"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that does not exist counts as one without the key: no exception, unlike a path that
// exists but cannot be read.
TEST(IniReadTest, missingFileYieldsEmpty) {
  test::TempFolder folder;
  EXPECT_EQ(ini::ReadString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "HOST"), "");
}

TEST(IniReadTest, unreadableFileRaises) {
  test::TempFolder folder;
  // A folder under the file's name exists but cannot be read as a file, and that holds for root
  // too, which permission bits would not stop.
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
  // Opening a FIFO for writing blocks as well until a reader comes, so the write must refuse it
  // too. If either check were lost, the test would hang rather than fail.
  EXPECT_THROW(ini::WriteString(path, "MIGRACAO", "HOST", "X"), std::runtime_error);
  // The refused write must not have put a regular file in the FIFO's place.
  EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
}
#endif

// The answers follow the order of the keys asked for, not that of the file, where porta stands
// before HOST. Section and key match in any letter case, blanks around the value are dropped,
// HOST=NAO in the other section is passed over, and the absent DATABASE still gets an empty entry,
// so that positions stay aligned with the keys.
TEST(IniReadTest, severalKeysComeFromOneReadingInTheirOrder) {
  test::TempFolder folder;
  folder.Write("migracao.ini", "[OUTRA]\r\nHOST=NAO\r\n[MIGRACAO]\r\nporta=3050\r\nHOST= SERVIDOR \r\n");
  EXPECT_EQ(
      ini::ReadStrings(folder.WithSeparator() + "migracao.ini", "migracao", {"HOST", "PORTA", "DATABASE"}),
      (std::vector<std::string>{"SERVIDOR", "3050", ""}));
}

class IniWriteTest : public testing::TestWithParam<ProfileWriteCase> {};

// A write keeps the file's encoding while the value fits it. With 中, which Windows-1252 lacks, the
// whole file changes to UTF-8 with a mark: EF BB BF comes first, and the byte C3 already in the
// DATABASE line is rewritten as C3 83.
TEST_P(IniWriteTest, writesLikeTheWindowsProfileFunctions) {
  const auto& c = GetParam();
  test::TempFolder folder;
  const auto path = folder.WithSeparator() + "migracao.ini";
  // An empty `before` means that there is no file at all, not an empty one, so these cases test
  // how a file is created.
  if (!c.before.empty()) folder.Write("migracao.ini", c.before);
  ini::WriteString(path, c.section, c.key, c.value);
  EXPECT_EQ(folder.Read("migracao.ini"), c.windows);
}

INSTANTIATE_TEST_SUITE_P(Profile, IniWriteTest, testing::ValuesIn(test::ProfileWriteCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The store's own: layouts and values that Wine's functions do not keep as Windows does, and the
// text encodings.
INSTANTIATE_TEST_SUITE_P(
    Store, IniWriteTest,
    testing::Values(
        ProfileWriteCase{"replacesKeyInItsLine", "; kept\r\n[MIGRACAO]\r\nHOST=A\r\nPORTA=3050\r\n",
                         "migracao", "host", "B", "; kept\r\n[MIGRACAO]\r\nHOST=B\r\nPORTA=3050\r\n"},
        ProfileWriteCase{"missingKeyAtEndOfItsSectionBeforeItsEmptyLine",
                         "[MIGRACAO]\r\nHOST=A\r\n\r\n[OUTRA]\r\nX=1\r\n", "MIGRACAO", "PORTA", "3050",
                         "[MIGRACAO]\r\nHOST=A\r\nPORTA=3050\r\n\r\n[OUTRA]\r\nX=1\r\n"},
        ProfileWriteCase{"lineWithoutEqualsKept", "[MIGRACAO]\r\n  weird line\r\nHOST = A \r\n", "MIGRACAO",
                         "PORTA", "1", "[MIGRACAO]\r\n  weird line\r\nHOST = A \r\nPORTA=1\r\n"},
        ProfileWriteCase{"valueWrittenUnchanged", "", "MIGRACAO", "NOMEBACKUP", "  a b  ",
                         "[MIGRACAO]\r\nNOMEBACKUP=  a b  \r\n"},
        ProfileWriteCase{"newFileInTheSystemCodePageElseUtf8", "", "MIGRACAO", "DATABASE", "C:\\SÃO.FDB",
                         "[MIGRACAO]\r\nDATABASE=" + NewFileText("C:\\SÃO.FDB") + "\r\n"},
        ProfileWriteCase{"windows1252FileStaysWindows1252", "[MIGRACAO]\r\nDATABASE=C:\\S\xC3O.FDB\r\n",
                         "MIGRACAO", "HOST", "A", "[MIGRACAO]\r\nDATABASE=C:\\S\xC3O.FDB\r\nHOST=A\r\n"},
        ProfileWriteCase{"windows1252FileThatCannotHoldTheValueBecomesMarkedUtf8",
                         "[MIGRACAO]\r\nDATABASE=C:\\S\xC3O.FDB\r\n", "MIGRACAO", "HOST", "\xE4\xB8\xAD",
                         "\xEF\xBB\xBF[MIGRACAO]\r\nDATABASE=C:\\S\xC3\x83O.FDB\r\nHOST=\xE4\xB8\xAD\r\n"},
        ProfileWriteCase{"utf16FileStaysUtf16", Utf16Le("[MIGRACAO]\r\nHOST=A\r\n"), "MIGRACAO", "HOST", "Ç",
                         Utf16Le("[MIGRACAO]\r\nHOST=Ç\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IniWriteTest, refusedWriteRaisesUnableToWriteWithTheFullPath) {
  test::TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  const auto path = folder.WithSeparator() + "migracao.ini";
  // The message has to name the path exactly as it was passed in; TMigracao shows this text to the
  // operator behind a prefix of its own.
  EXPECT_EQ(test::RaisedError<std::runtime_error>([&] { ini::WriteString(path, "MIGRACAO", "HOST", "A"); }),
            "Unable to write to " + path);
  // A refused write must leave what stands at the path, here the folder, in place.
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "migracao.ini"));
}

// What the operator types must never add lines of its own to the file.
TEST(IniWriteTest, lineBreakOrEmptyKeyIsRefusedAndTheFileStaysUnchanged) {
  test::TempFolder folder;
  const std::string before = "[MIGRACAO]\r\nHOST=A\r\n";
  folder.Write("migracao.ini", before);
  const auto path = folder.WithSeparator() + "migracao.ini";
  // The first value would otherwise end the HOST line and add a section [X] with a key Y. A lone
  // line feed, a carriage return within the key and an empty key are refused as well.
  const std::array<std::array<const char*, 3>, 4> refused = {{{"MIGRACAO", "HOST", "B\r\n[X]\r\nY=1"},
                                                              {"MIGRACAO", "HOST", "B\n"},
                                                              {"MIGRACAO", "HO\rST", "B"},
                                                              {"MIGRACAO", "", "B"}}};
  for (const auto& [section, key, value] : refused) {
    EXPECT_THROW(ini::WriteString(path, section, key, value), std::runtime_error) << key << "=" << value;
    // Compared after each attempt, so that a change to the file is reported with the row that made
    // it.
    EXPECT_EQ(folder.Read("migracao.ini"), before);
  }
}

TEST(IniWriteTest, linkIsFollowedAndStaysALink) {
  test::TempFolder folder;
  folder.Write("real.ini", "[MIGRACAO]\r\nHOST=A\r\n");
  std::error_code error;
  // The overload with an error code does not throw, which lets the test skip itself where links
  // cannot be made.
  std::filesystem::create_symlink(folder.Path() / "real.ini", folder.Path() / "migracao.ini", error);
  // mingw's standard library makes no symbolic links (and Windows grants them only to
  // administrators or in developer mode).
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  ini::WriteString(folder.WithSeparator() + "migracao.ini", "MIGRACAO", "HOST", "B");
  // Writing a new file and renaming it over the path would fail here: the link would become a
  // regular file and real.ini would keep HOST=A.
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
  // These bits, 0640, differ from the 0644 a new file gets under the common umask of 022, so a
  // file created afresh in place of the old one would show.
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
  // Declared after the folder and therefore destroyed before it: an immutable file cannot be
  // deleted, so the flag has to go before the folder is cleaned up.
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
  // The first write creates the file and its section; each later one finds the section and adds
  // its key at the end, so the keys stand in the order of writing under a single header.
  for (const char* key : {"HOST", "PORTA", "DATABASE", "LOCALBACKUP", "NOMEBACKUP"})
    ini::WriteString(path, "MIGRACAO", key, std::string(key) + "-value");
  EXPECT_EQ(folder.Read("migracao.ini"),
            "[MIGRACAO]\r\nHOST=HOST-value\r\nPORTA=PORTA-value\r\nDATABASE=DATABASE-value\r\n"
            "LOCALBACKUP=LOCALBACKUP-value\r\nNOMEBACKUP=NOMEBACKUP-value\r\n");
  EXPECT_EQ(ini::ReadString(path, "MIGRACAO", "LOCALBACKUP"), "LOCALBACKUP-value");
}

}  // namespace
}  // namespace zelvano::settings
