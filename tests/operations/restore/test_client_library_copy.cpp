// The Firebird 3.0 client that RESTORE copies beside the program goes with what it needs from its
// own folder: the libraries it imports (on Windows, read from the test program's own import
// table) and firebird.msg; nothing else of that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "operations/restore/ClientLibraryCopy.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "support/TempFolder.h"

namespace zelvano::operations {
namespace {

std::string OwnProgramPath(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(platform::ToPath(folder))) {
    const auto name = platform::FromPath(entry.path().filename());
    if (name.rfind("test_operations_client_library_copy", 0) == 0) return platform::FromPath(entry.path());
  }
  return {};
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(platform::FromPath(entry.path().filename()));
  return names;
}

TEST(ClientLibraryCopyTest, copiesTheLibraryWithTheImportsBesideItAndTheMessageFile) {
  const std::string program = OwnProgramPath(platform::ExePath());
  ASSERT_FALSE(program.empty());
  std::ifstream in(platform::ToPath(program), std::ios::binary);
  const std::string library{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  test::TempFolder firebird;
  test::TempFolder programFolder;
  firebird.Write("fbclient.dll", library);
  firebird.Write("firebird.msg", "mensagens");
  firebird.Write("fbserver.exe", "o servidor fica");
  // All imports but the last sit in Firebird's folder; the last comes from the system.
  const auto imports = platform::ImportedLibraries(firebird.WithSeparator() + "fbclient.dll");
  std::set<std::string> expected{"fbclient.dll", "firebird.msg"};
  for (std::size_t i = 0; i + 1 < imports.size(); ++i) {
    firebird.Write(imports[i], "importada " + imports[i]);
    expected.insert(imports[i]);
  }
  programFolder.Write("firebird.msg", "versão anterior");

  const auto copy = CopyClientLibrary(firebird.WithSeparator() + "fbclient.dll",
                                      programFolder.WithSeparator(), "fbclient.dll");

  EXPECT_TRUE(copy.failed.empty());
  EXPECT_EQ(copy.from, firebird.WithSeparator() + "fbclient.dll");
  EXPECT_EQ(copy.refused, "");
  EXPECT_EQ(Names(programFolder.Path()), expected);
  EXPECT_EQ(programFolder.Read("fbclient.dll"), library);
  EXPECT_EQ(programFolder.Read("firebird.msg"), "mensagens");
  for (std::size_t i = 0; i + 1 < imports.size(); ++i)
    EXPECT_EQ(programFolder.Read(imports[i]), "importada " + imports[i]);
}

TEST(ClientLibraryCopyTest, aLibraryThatIsNotThereIsNamedAndNothingIsLeftBehind) {
  test::TempFolder firebird;
  test::TempFolder programFolder;
  firebird.Write("firebird.msg", "mensagens");
  const auto copy = CopyClientLibrary(firebird.WithSeparator() + "fbclient.dll",
                                      programFolder.WithSeparator(), "fbclient.dll");
  EXPECT_EQ(copy.failed, std::vector<std::string>{"fbclient.dll"});
  EXPECT_EQ(Names(programFolder.Path()), std::set<std::string>{"firebird.msg"});
}

#ifdef _WIN32
// The scripted client of each bitness, built beside the firebird layer's tests.
std::string Fake(const char* name) {
  std::ifstream in(platform::ToPath(platform::ExePath() + "..\\firebird\\" + name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 64-bit Firebird 3.0 keeps the client for 32-bit programs in WOW64\ with its own runtime, and
// firebird.msg in its folder only (its installer's layout): that client goes beside the 32-bit
// program, with the libraries beside it in WOW64\, never those of the 64-bit client.
TEST(ClientLibraryCopyTest, clientOfAnotherBitness_theOneInWow64IsCopiedWithItsRuntime) {
  const std::string client32 = Fake(FAKE_FBCLIENT_32);
  const std::string client64 = Fake(FAKE_FBCLIENT_64);
  ASSERT_FALSE(client32.empty());
  ASSERT_FALSE(client64.empty());
  test::TempFolder firebird;
  test::TempFolder programFolder;
  std::filesystem::create_directories(firebird.Path() / "WOW64");
  firebird.Write("fbclient.dll", client64);
  firebird.Write("firebird.msg", "mensagens");
  firebird.Write("WOW64\\fbclient.dll", client32);
  const auto imports = platform::ImportedLibraries(firebird.WithSeparator() + "WOW64\\fbclient.dll");
  ASSERT_FALSE(imports.empty());
  std::set<std::string> expected{"fbclient.dll", "firebird.msg"};
  for (const auto& imported : imports) {
    firebird.Write("WOW64\\" + imported, "32 bits " + imported);
    firebird.Write(imported, "64 bits " + imported);
    expected.insert(imported);
  }

  const auto copy = CopyClientLibrary(firebird.WithSeparator() + "fbclient.dll",
                                      programFolder.WithSeparator(), "fbclient.dll");

  EXPECT_EQ(copy.from, firebird.WithSeparator() + "WOW64\\fbclient.dll");
  EXPECT_EQ(copy.refused, "");
  EXPECT_TRUE(copy.failed.empty());
  EXPECT_EQ(Names(programFolder.Path()), expected);
  EXPECT_EQ(programFolder.Read("fbclient.dll"), client32);
  EXPECT_EQ(programFolder.Read("firebird.msg"), "mensagens");
  for (const auto& imported : imports) EXPECT_EQ(programFolder.Read(imported), "32 bits " + imported);
}

TEST(ClientLibraryCopyTest, clientOfAnotherBitnessWithoutWow64_isNotCopiedAndTheReasonSaid) {
  test::TempFolder firebird;
  test::TempFolder programFolder;
  firebird.Write("fbclient.dll", Fake(FAKE_FBCLIENT_64));
  firebird.Write("firebird.msg", "mensagens");
  const auto copy = CopyClientLibrary(firebird.WithSeparator() + "fbclient.dll",
                                      programFolder.WithSeparator(), "fbclient.dll");
  EXPECT_EQ(copy.refused,
            "O cliente do Firebird 3.0 " + firebird.WithSeparator() +
                "fbclient.dll não foi copiado: é uma biblioteca de 64 bits, e este programa é de 32 "
                "bits, e não há fbclient.dll de 32 bits em " +
                firebird.WithSeparator() + "WOW64\\");
  EXPECT_EQ(copy.failed, std::vector<std::string>{"fbclient.dll"});
  EXPECT_TRUE(Names(programFolder.Path()).empty());
}
#endif

}  // namespace
}  // namespace zelvano::operations
