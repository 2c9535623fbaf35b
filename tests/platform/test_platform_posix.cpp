// POSIX only: the desktop's opener is a program found on the PATH, and a start that fails says why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Desktop.h"
#include "support/TempFolder.h"

namespace zelvano {
namespace {

class ScopedPath {
 public:
  explicit ScopedPath(const std::string& value) : previous_(std::getenv("PATH")) {
    setenv("PATH", value.c_str(), 1);
  }
  ~ScopedPath() { setenv("PATH", previous_.c_str(), 1); }

 private:
  std::string previous_;
};

// The opener writes the file it was given into a FIFO, which the test reads: the read waits for it.
TEST(OpenWithDesktopTest, startsTheDesktopsOpenerWithTheFile) {
  test::TempFolder folder;
  const std::string fifo = (folder.Path() / "aberto").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string opener = folder.Write("xdg-open", "#!/bin/sh\necho \"$1\" > '" + fifo + "'\n");
  chmod(opener.c_str(), 0755);
  std::string error;
  {
    ScopedPath path(folder.Path().string());
    ASSERT_TRUE(platform::OpenWithDesktop("/tmp/Tekmora.exe", error)) << error;
  }
  std::ifstream in(fifo);
  std::string opened;
  std::getline(in, opened);
  EXPECT_EQ(opened, "/tmp/Tekmora.exe");
}

TEST(OpenWithDesktopTest, anOpenerThatCannotStartIsAFailureWithTheSystemsReason) {
  struct Case {
    const char* name;
    bool present;  // an xdg-open that is not executable, or none at all
    const char* reason;
  };
  const Case cases[] = {{"missing", false, "No such file or directory"},
                        {"notExecutable", true, "Permission denied"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    if (c.present) folder.Write("xdg-open", "#!/bin/sh\n");
    ScopedPath path(folder.Path().string());
    std::string error;
    EXPECT_FALSE(platform::OpenWithDesktop("/tmp/Tekmora.exe", error));
    EXPECT_EQ(error, std::string("xdg-open: ") + c.reason);
  }
}

}  // namespace
}  // namespace zelvano
