// The folder BACKUP creates must let the local server, which runs as user firebird, write the
// backup into it, without being writable for everyone.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Files.h"
#include "support/TempFolder.h"

using namespace zelvano;

namespace {

// Whether user firebird can create a file in `folder` (checked as that user, by the system).
bool ServerAccountCanWrite(const std::string& folder) {
  const std::string command = "runuser -u firebird -- sh -c ': > \"" + folder + "/escrito\"' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

class BackupFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || !getpwnam("firebird") || std::system("command -v runuser >/dev/null") != 0) {
      GTEST_SKIP() << "Needs root, runuser and the firebird account of Debian's server.";
    }
    std::filesystem::permissions(parent_.Path(), std::filesystem::perms::all);
  }

  std::string Folder() const { return platform::FromPath(parent_.Path() / "BACKUP"); }
  void ExpectOpenToServerOnly() const {
    struct stat info {};
    ASSERT_EQ(stat(Folder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & S_IWOTH, 0u) << std::oct << info.st_mode;
    EXPECT_TRUE(ServerAccountCanWrite(Folder()));
  }

  test::TempFolder parent_;
};

}  // namespace

TEST_F(BackupFolderTest, createdByAnOwnerWhoCanUseTheServerGroup_groupFirebirdWrites) {
  std::string error;
  ASSERT_TRUE(platform::CreateBackupFolder(Folder(), error)) << error;
  ExpectOpenToServerOnly();
}

TEST_F(BackupFolderTest, createdByAnOperatorOutsideTheServerGroup_userFirebirdWrites) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The operator: an ordinary account that cannot hand a folder to the firebird group.
    if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
    std::string error;
    _exit(platform::CreateBackupFolder(Folder(), error) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ExpectOpenToServerOnly();
}

TEST_F(BackupFolderTest, folderAlreadyThere_reportsFailureAndLeavesIt) {
  std::filesystem::create_directory(Folder());
  std::string error;
  EXPECT_FALSE(platform::CreateBackupFolder(Folder(), error));
  EXPECT_NE(error.find("Não foi possível criar a pasta " + Folder()), std::string::npos) << error;
}
