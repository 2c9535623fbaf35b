#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/Files.h"
#include "support/TempFolder.h"

namespace zelvano {
namespace {

TEST(ExePathTest, isTheTestsOwnFolderWithTrailingSeparator) {
  const auto path = platform::ExePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), platform::PathSeparator()[0]);
  EXPECT_TRUE(std::filesystem::exists(platform::ToPath(path + "test_platform")) ||
              std::filesystem::exists(platform::ToPath(path + "test_platform.exe")));
}

class IsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
  }
  void TearDown() override { std::filesystem::current_path(previous); }
  test::TempFolder folder;
  std::filesystem::path previous;
};

TEST_F(IsFileTest, bareNameResolvesAgainstTheCurrentDirectory) {
  EXPECT_FALSE(platform::IsFile("migracao.ini"));
  folder.Write("migracao.ini", "");
  EXPECT_TRUE(platform::IsFile("migracao.ini"));
}

TEST_F(IsFileTest, folderDoesNotCount) {
  std::filesystem::create_directory("migracao.ini");
  EXPECT_FALSE(platform::IsFile("migracao.ini"));
}

TEST_F(IsFileTest, linkCountsOnlyWhenItsTargetExists) {
  std::error_code error;
  std::filesystem::create_symlink("target.ini", "migracao.ini", error);
  // mingw's standard library makes no symbolic links (and Windows grants them only to
  // administrators or in developer mode).
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  EXPECT_FALSE(platform::IsFile("migracao.ini"));
  folder.Write("target.ini", "");
  EXPECT_TRUE(platform::IsFile("migracao.ini"));
}

TEST(PathTest, utf8NamesSurviveTheRoundTrip) {
  const std::string name = "Configuração ÇÃO.ini";
  EXPECT_EQ(platform::FromPath(platform::ToPath(name)), name);
}

// A finished copy that cannot take its name (here a folder stands under it) is not thrown away:
// gigabytes of a database copy stay under the temporary name, which the error names.
TEST(WholeFileTest, copyThatCannotTakeItsNameStaysWholeAndIsNamed) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& path, std::string& error)> write;
  };
  test::TempFolder folder;
  const std::string source = folder.Write("origem.fdb", "conteúdo do banco");
  const Case cases[] = {{"write",
                         [](const std::string& path, std::string& error) {
                           return platform::WriteFileWhole(path, "conteúdo do banco", error);
                         }},
                        {"copy", [&source](const std::string& path, std::string& error) {
                           platform::HeldFile held;
                           platform::TakeReport report;
                           return held.Take(source, 0, report, error) && held.CopyTo(path, nullptr, error);
                         }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.WithSeparator() + c.name + ".fdb";
    std::filesystem::create_directories(platform::ToPath(path) / "ocupado");
    std::string error;
    EXPECT_FALSE(c.write(path, error));
    const std::string temporary = path + ".parcial";
    EXPECT_NE(error.find("Não foi possível dar a " + temporary + " o nome " + path), std::string::npos)
        << error;
    EXPECT_NE(error.find("A cópia completa ficou em " + temporary), std::string::npos) << error;
    EXPECT_EQ(folder.Read(std::string(c.name) + ".fdb.parcial"), "conteúdo do banco");
  }
}

// A finished backup file takes its name over an earlier one, or where there was none; a rename
// that cannot happen (a folder under the name) leaves both files as they were, and says so.
TEST(RenameReplacingTest, replacesAnEarlierFileOrNone_andARefusedRenameLeavesBoth) {
  struct Case {
    const char* name;
    std::function<void(test::TempFolder&)> before;
    bool replaced;
  };
  const Case cases[] = {
      {"earlier file", [](test::TempFolder& folder) { folder.Write("ZARNEK.FBK", "backup de antes"); }, true},
      {"none", [](test::TempFolder&) {}, true},
      {"folder under the name",
       [](test::TempFolder& folder) {
         std::filesystem::create_directories(platform::ToPath(folder.WithSeparator() + "ZARNEK.FBK") /
                                             "ocupado");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const std::string from = folder.Write("ZARNEK.FBK.parcial", "backup novo");
    const std::string to = folder.WithSeparator() + "ZARNEK.FBK";
    c.before(folder);
    std::string error;
    EXPECT_EQ(platform::RenameReplacing(from, to, error), c.replaced) << error;
    if (c.replaced) {
      EXPECT_EQ(folder.Read("ZARNEK.FBK"), "backup novo");
      EXPECT_FALSE(std::filesystem::exists(platform::ToPath(from)));
    } else {
      EXPECT_NE(error.find("Não foi possível dar a " + from + " o nome " + to), std::string::npos) << error;
      EXPECT_EQ(folder.Read("ZARNEK.FBK.parcial"), "backup novo");
      EXPECT_TRUE(std::filesystem::is_directory(platform::ToPath(to) / "ocupado"));
    }
  }
}

// A progress callback that throws (an operation cancelled mid-copy) ends the copy: the exception
// reaches the caller, and neither the temporary copy nor an open file is left behind.
TEST(WholeFileTest, copyWhoseProgressThrows_leavesNoTemporaryFileOpenOrOnDisk) {
  test::TempFolder folder;
  const std::string source = folder.Write("origem.fdb", std::string(3 << 20, 'x'));
  const std::string target = folder.WithSeparator() + "copia.fdb";
  // Linux only: under Wine the same folder lists the Wine loader's own descriptors, which its
  // threads open and close as they please.
  const auto openFiles = [] {
#ifdef __linux__
    std::error_code error;
    const std::filesystem::directory_iterator files("/proc/self/fd", error);
    return error ? -1 : static_cast<int>(std::distance(files, std::filesystem::directory_iterator()));
#else
    return -1;
#endif
  };
  std::string error;
  platform::HeldFile held;
  platform::TakeReport report;
  ASSERT_TRUE(held.Take(source, 0, report, error)) << error;
  const int openBefore = openFiles();
  bool raised = false;
  try {
    held.CopyTo(
        target, [](std::int64_t) { throw std::runtime_error("cancelada"); }, error);
  } catch (const std::runtime_error&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  EXPECT_FALSE(std::filesystem::exists(platform::ToPath(target + ".parcial")));
  EXPECT_FALSE(std::filesystem::exists(platform::ToPath(target)));
  if (openBefore >= 0) {
    EXPECT_EQ(openFiles(), openBefore);
  }
}

}  // namespace
}  // namespace zelvano
