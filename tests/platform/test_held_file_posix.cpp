// POSIX only: the database file held against other processes, as a 2.x server (open, no lock) and
// Firebird 3.0 (open under an exclusive lock) have it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/Files.h"
#include "support/TempFolder.h"

namespace zelvano {
namespace {

// A process of its own that has `path` open, locked too when `lock`, until it is ended.
class Opener {
 public:
  Opener(const std::string& path, bool lock) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(release[1]);
      const int fd = open(path.c_str(), O_RDWR);
      const char ok = fd >= 0 && (!lock || flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
      if (write(ready[1], &ok, 1) != 1) _exit(1);
      char byte = 0;
      while (read(release[0], &byte, 1) > 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = '0';
    started_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~Opener() { End(); }
  Opener(const Opener&) = delete;
  Opener& operator=(const Opener&) = delete;

  bool Started() const { return started_; }
  std::string Pid() const { return std::to_string(pid_); }
  // Closes its end of the pipe the process waits on, and waits for it to exit.
  void End() {
    if (release_ < 0) return;
    close(release_);
    release_ = -1;
    waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool started_ = false;
};

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

TEST(HeldFileTest, anotherProcessHasTheFile_takeWaitsToItsBoundNamingItThenTakesItOnceLetGo) {
  const struct {
    const char* name;
    bool lock;
    const char* reason;  // besides the pid, where the list of open files names it
  } cases[] = {{"open, as a 2.x server has it", false, "aberto por "},
               {"locked, as Firebird 3.0 has it", true, "travado por outro processo"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const std::string path = folder.Write("ZARNEK.FDB", "banco");
    Opener server(path, c.lock);
    ASSERT_TRUE(server.Started());
    platform::HeldFile held;
    platform::TakeReport report;
    std::string error;
    EXPECT_FALSE(held.Take(path, 300, report, error));
    EXPECT_TRUE(report.waited);
    EXPECT_TRUE(report.stillHeld);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    if (!c.lock) {
      EXPECT_NE(error.find("(pid " + server.Pid() + ")"), std::string::npos) << error;
    }
    server.End();
    error.clear();
    ASSERT_TRUE(held.Take(path, 300, report, error)) << error;
    EXPECT_FALSE(report.waited);
    EXPECT_TRUE(report.unseen.empty()) << report.unseen;
    // Firebird 3.0 opening it now finds it locked.
    const int other = open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
  }
}

TEST(HeldFileTest, whatCannotBeTaken_refusedAtOnceWithTheReason) {
  test::TempFolder folder;
  const std::string file = folder.Write("REAL.FDB", "banco");
  std::filesystem::create_symlink(file, folder.Path() / "LINK.FDB");
  std::filesystem::create_directory(folder.Path() / "PASTA.FDB");
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"FALTA.FDB", "No such file or directory"},
               {"LINK.FDB", "é um link simbólico"},
               {"PASTA.FDB", "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.WithSeparator() + c.name;
    platform::HeldFile held;
    platform::TakeReport report;
    std::string error;
    EXPECT_FALSE(held.Take(path, 30000, report, error));
    EXPECT_FALSE(report.waited);
    EXPECT_FALSE(report.stillHeld);
    EXPECT_EQ(error, "Não foi possível abrir " + path + ": " + c.reason);
  }
  EXPECT_EQ(folder.Read("REAL.FDB"), "banco");
}

// What a 2.x server, which takes no lock, can do to a held file before its deletion: each is
// seen, and the file stays under its name, whole; once it is let alone the deletion goes through.
TEST(HeldFileTest, deletion_refusedWhileAnotherProcessHasItAfterAWriteOrWhenReplaced) {
  struct Case {
    const char* name;
    const char* reason;
    std::string left;  // what stays under the name
    std::function<void(const std::string& path, std::unique_ptr<Opener>& opener)> meddle;
  };
  const Case cases[] = {
      {"opened after the take", "está aberto por ", "banco",
       [](const std::string& path, std::unique_ptr<Opener>& opener) {
         opener = std::make_unique<Opener>(path, false);
         ASSERT_TRUE(opener->Started());
       }},
      {"written after the take", "foi alterado depois de copiado", "banco e mais",
       [](const std::string& path, std::unique_ptr<Opener>&) {
         std::ofstream(path, std::ios::app) << " e mais";
       }},
      {"replaced after the take", "foi trocado por outro depois de copiado", "outro",
       [](const std::string& path, std::unique_ptr<Opener>&) {
         std::filesystem::rename(path, path + ".antigo");
         std::ofstream(path) << "outro";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const std::string path = folder.Write("ZARNEK.FDB", "banco");
    platform::HeldFile held;
    platform::TakeReport report;
    std::string error;
    ASSERT_TRUE(held.Take(path, 0, report, error)) << error;
    std::unique_ptr<Opener> opener;
    c.meddle(path, opener);
    EXPECT_FALSE(held.Delete(error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(folder.Read("ZARNEK.FDB"), c.left);
    EXPECT_FALSE(Exists(path + ".excluindo"));
    if (!opener) continue;
    EXPECT_NE(error.find("(pid " + opener->Pid() + ")"), std::string::npos) << error;
    opener->End();
    ASSERT_TRUE(held.Delete(error)) << error;
    EXPECT_FALSE(Exists(path));
    EXPECT_FALSE(Exists(path + ".excluindo"));
  }
}

TEST(HeldFileTest, heldFile_readCopiedFromItsStartAndDeleted) {
  test::TempFolder folder;
  const std::string path = folder.Write("ZARNEK.FDB", "cabeçalho e dados");
  platform::HeldFile held;
  platform::TakeReport report;
  std::string error;
  ASSERT_TRUE(held.Take(path, 0, report, error)) << error;
  std::string start;
  ASSERT_TRUE(held.ReadStart(8, start, error)) << error;
  EXPECT_EQ(start, "cabeçal");
  ASSERT_TRUE(held.ReadStart(1024, start, error)) << error;
  EXPECT_EQ(start, "cabeçalho e dados");
  EXPECT_EQ(held.Size(), 18);
  for (const char* copy : {"COPIA1.FDB", "COPIA2.FDB"}) {
    ASSERT_TRUE(held.CopyTo(folder.WithSeparator() + copy, nullptr, error)) << error;
    EXPECT_EQ(folder.Read(copy), "cabeçalho e dados");
  }
  ASSERT_TRUE(held.Delete(error)) << error;
  EXPECT_FALSE(Exists(path));
  EXPECT_FALSE(Exists(path + ".excluindo"));
}

// The pages of the file at `path` that are not on the disk yet (dirty, or being written), as the
// system's page cache tells (cachestat); -1 where it cannot tell.
long PagesNotOnDisk(const std::string& path) {
  struct Range {
    std::uint64_t offset = 0, length = 0;  // the whole file
  } range;
  struct Stat {
    std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  constexpr long kCachestat = 451;
  const long result = syscall(kCachestat, fd, &range, &stat, 0);
  close(fd);
  return result == 0 ? static_cast<long>(stat.dirty + stat.writeback) : -1;
}

// A copy under a free name takes it before it is on the disk; the deletion of the held file puts
// it there first, with what was written into it meanwhile (the server brings it online), whether
// it was begun early or not. One that replaces an earlier copy is on the disk as it takes the name.
TEST(HeldFileTest, copy_onTheDiskBeforeTheHeldFileIsDeleted_orBeforeItReplacesAnEarlierCopy) {
  for (const bool startedEarly : {false, true}) {
    SCOPED_TRACE(startedEarly ? "begun early" : "left to the deletion");
    test::TempFolder folder;
    // Larger than a few pieces of the early flush, the last one short.
    const std::string path = folder.Write("ZARNEK.FDB", std::string((std::size_t{40} << 20) + 4096, 'd'));
    const std::string copy = folder.WithSeparator() + "COPIA.FDB";
    platform::HeldFile held;
    platform::TakeReport report;
    std::string error;
    ASSERT_TRUE(held.Take(path, 0, report, error)) << error;
    ASSERT_TRUE(held.CopyTo(copy, nullptr, error)) << error;
    if (PagesNotOnDisk(copy) < 0) GTEST_SKIP() << "The system does not tell a file's pages (cachestat).";
    if (startedEarly) held.StartCopyToDisk();
    std::fstream(copy, std::ios::in | std::ios::out | std::ios::binary).write("online", 6);
    ASSERT_TRUE(held.Delete(error)) << error;
    EXPECT_EQ(PagesNotOnDisk(copy), 0);
    EXPECT_EQ(folder.Read("COPIA.FDB").substr(0, 7), "onlined");
  }
  test::TempFolder folder;
  const std::string path = folder.Write("ZARNEK.FDB", std::string(std::size_t{8} << 20, 'n'));
  folder.Write("COPIA.FDB", "a cópia de antes");
  platform::HeldFile held;
  platform::TakeReport report;
  std::string error;
  ASSERT_TRUE(held.Take(path, 0, report, error)) << error;
  ASSERT_TRUE(held.CopyTo(folder.WithSeparator() + "COPIA.FDB", nullptr, error)) << error;
  EXPECT_EQ(PagesNotOnDisk(folder.WithSeparator() + "COPIA.FDB"), 0);
  EXPECT_EQ(folder.Read("COPIA.FDB"), std::string(std::size_t{8} << 20, 'n'));
}

// Without root the open files of another user's processes cannot be read: they are named, not
// taken for free of the file.
TEST(HeldFileTest, takenByAnotherUser_theProcessesItCannotLookAtAreNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "Needs root to take the file as another user.";
  test::TempFolder folder;
  std::filesystem::permissions(folder.Path(), std::filesystem::perms::all);
  const std::string path = folder.Write("ZARNEK.FDB", "banco");
  chmod(path.c_str(), 0666);
  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    std::string answer = "sem usuário";
    if (setgid(65534) == 0 && setuid(65534) == 0) {
      platform::HeldFile held;
      platform::TakeReport report;
      std::string error;
      answer = held.Take(path, 0, report, error) ? "tomado: " + report.unseen : "recusado: " + error;
    }
    const bool written =
        write(result[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
    _exit(written ? 0 : 1);
  }
  close(result[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t count = 0; (count = read(result[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, count);
  close(result[0]);
  waitpid(child, nullptr, 0);
  // This test itself runs as root, under its own name.
  EXPECT_EQ(answer.rfind("tomado: ", 0), 0u) << answer;
  EXPECT_NE(answer.find("test_platform_p"), std::string::npos) << answer;
}

}  // namespace
}  // namespace zelvano
