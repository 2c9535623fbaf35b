// The platform layer on Linux and other POSIX systems.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Desktop.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "platform/Process.h"

namespace zelvano::platform {

std::string ExePath() {
  char buffer[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "./";
  std::string path(buffer, static_cast<size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

bool IsFile(const std::string& name) {
  std::error_code error;
  return std::filesystem::is_regular_file(ToPath(name), error);
}

const char* PathSeparator() { return "/"; }

bool FileNamesIgnoreCase() { return false; }

std::filesystem::path ToPath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string FromPath(const std::filesystem::path& path) { return path.string(); }

bool HasAnsiCodePage() { return false; }
bool AnsiToUtf8(std::string_view, std::string&) { return false; }
bool Utf8ToAnsi(std::string_view, std::string&) { return false; }

std::string ErrorCodeText(const std::error_code& error) { return error.message(); }

bool IsWindows64() {
  utsname name{};
  if (uname(&name) != 0) return sizeof(void*) == 8;
  return std::string(name.machine).find("64") != std::string::npos;
}

bool OpenWithDesktop(const std::string& path, std::string& error) {
  // posix_spawn, not fork: this process runs threads (Qt's, the Firebird client's), and a forked
  // child of a threaded process may only call async-signal-safe functions. In a session of its
  // own, so the opened program outlives us; a thread reaps it, so no zombie is left.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  char* const arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(path.c_str()), nullptr};
  pid_t child = 0;
  const int failed = posix_spawnp(&child, "xdg-open", nullptr, &attributes, arguments, environ);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    error = "xdg-open: " + std::generic_category().message(failed);
    return false;
  }
  std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  return true;
}

// The desktop's opener is a program of its own; its windows have no owner here.
void SetDesktopOwnerWindow(std::uintptr_t) {}

std::FILE* OpenForWritingNoFollow(const std::string& path, bool truncate, std::string& error) {
  // Not truncated on opening: a file that is refused must be left as it was.
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (truncate ? 0 : O_APPEND),
           0644);
  if (fd < 0) {
    // ENXIO: a FIFO without reader or a device, refused instead of waited for.
    error = errno == ELOOP   ? "é um link simbólico"
            : errno == ENXIO ? "não é um arquivo comum"
                             : std::generic_category().message(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0)
    error = std::generic_category().message(errno);
  else if (!S_ISREG(info.st_mode))
    error = "não é um arquivo comum";
  else if (info.st_nlink > 1)
    error = "o arquivo tem outros nomes (links)";
  else if (truncate && ftruncate(fd, 0) != 0)
    error = std::generic_category().message(errno);
  else if (std::FILE* file = fdopen(fd, truncate ? "wb" : "ab"))
    return file;
  else
    error = std::generic_category().message(errno);
  close(fd);
  return nullptr;
}

bool SyncToDisk(std::FILE* file) { return std::fflush(file) == 0 && fsync(fileno(file)) == 0; }

namespace {

// Gives one user read, write and search rights on `path` through a POSIX access ACL, for an
// owner who cannot hand the folder to that user's group. Others keep what they had.
bool GrantUserThroughAcl(const std::string& path, uid_t user) {
  const std::uint32_t kAnyone = 0xFFFFFFFF;
  // Version 2 of the kernel's ACL layout: user-obj, named user, group-obj, mask, other.
  const std::uint32_t entries[][3] = {
      {0x01, 7, kAnyone}, {0x02, 7, user}, {0x04, 5, kAnyone}, {0x10, 7, kAnyone}, {0x20, 5, kAnyone}};
  std::string value;
  const auto put = [&value](std::uint32_t number, int bytes) {
    for (int i = 0; i < bytes; ++i) value.push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& entry : entries) {
    put(entry[0], 2);
    put(entry[1], 2);
    put(entry[2], 4);
  }
  return setxattr(path.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) == 0;
}

}  // namespace

std::string DefaultLocalBackup() { return "/var/backups/ZARNEKNOVO"; }

std::string DefaultFbClient3() { return "/opt/firebird/lib/libfbclient.so"; }

std::vector<std::string> ImportedLibraries(const std::string&) { return {}; }

std::vector<std::string> ClientLibraryNames() { return {"libfbclient.so", "libfbclient.so.2"}; }

std::vector<std::string> ClientLibraryLastNames() { return {}; }

std::vector<RegisteredFirebird> RegisteredFirebirds() { return {}; }

std::string SystemLibraryFolder() { return {}; }

// The system's loader names a shared object of another class or machine itself.
std::string LibraryMismatch(const std::string&) { return {}; }

std::string ProgramBitness() { return sizeof(void*) == 8 ? "64 bits" : "32 bits"; }

std::string ClientLibraryAdvice(const std::string&) { return {}; }

bool HasLocalServerTransport() { return false; }

bool HasGraphicalDisplay() {
#ifdef __APPLE__
  return true;
#else
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
#endif
}

bool CommandsRunInConsoleProgram() { return false; }

std::vector<std::string> CommandLineArguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void UseStartingTerminal() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

namespace {

volatile std::sig_atomic_t interruptRequested = 0;
const char* interruptNotice = "";
std::size_t interruptNoticeLength = 0;
// Written once by the first interrupt and never read: its read end stays readable from then on,
// so that a wait in poll() ends at the interrupt, whenever it came.
int interruptPipe[2] = {-1, -1};

extern "C" void NoteInterrupt(int) {
  const int savedErrno = errno;
  if (interruptRequested == 0 && interruptPipe[1] >= 0 && write(interruptPipe[1], "!", 1) < 0) {
    // The flag below still tells.
  }
  interruptRequested = 1;
  if (write(STDERR_FILENO, interruptNotice, interruptNoticeLength) < 0) {
    // Nothing to be done about a notice that cannot be written.
  }
  errno = savedErrno;
}

// Waits until one of `fds` can be read, or `milliseconds` (-1: without end); the index of the first
// readable one, or -1.
int WaitReadable(std::vector<pollfd> fds, int milliseconds) {
  for (auto& fd : fds) fd.events = POLLIN;
  int ready = -1;
  do {
    ready = poll(fds.data(), fds.size(), milliseconds);
  } while (ready < 0 && errno == EINTR);
  for (std::size_t i = 0; ready > 0 && i < fds.size(); ++i) {
    if (fds[i].revents != 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void DeferInterrupts(const char* notice) {
  interruptNotice = notice;
  interruptNoticeLength = std::strlen(notice);
  if (interruptPipe[0] < 0 && pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) interruptPipe[0] = -1;
  struct sigaction action {};
  action.sa_handler = NoteInterrupt;
  sigemptyset(&action.sa_mask);
  // Restarted, so that no read or write of the running operation fails because of the signal.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A closed SSH session's hang-up is a request to terminate like any other.
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool InterruptRequested() { return interruptRequested != 0; }

bool WaitForInterrupt(int milliseconds) {
  if (interruptRequested != 0) return true;
  if (interruptPipe[0] < 0) return false;
  return WaitReadable({{interruptPipe[0], 0, 0}}, milliseconds) == 0 || interruptRequested != 0;
}

bool ReadStandardInputLine(std::string& line) {
  line.clear();
  for (;;) {
    if (interruptRequested != 0) return false;
    std::vector<pollfd> fds{{STDIN_FILENO, 0, 0}};
    if (interruptPipe[0] >= 0) fds.push_back({interruptPipe[0], 0, 0});
    const int ready = WaitReadable(fds, -1);
    if (ready < 0) return false;
    if (ready != 0) continue;
    char byte = 0;
    const ssize_t count = read(STDIN_FILENO, &byte, 1);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) return !line.empty();
    if (byte == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    line += byte;
  }
}

void OpenNullOnClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: the one that is closed.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
}

namespace {

// Copied per call: large enough to run at the disk's speed, small enough for a lively bar.
constexpr std::size_t kCopyBlock = 8u << 20;

std::string FileErrorText(int code) {
  switch (code) {
    case ENOSPC:
    case EDQUOT:
      return "não há espaço livre no disco";
    case EACCES:
    case EPERM:
      return "sem permissão de acesso";
    case EROFS:
      return "o disco só permite leitura";
    default:
      return std::generic_category().message(code);
  }
}

bool Failed(const std::string& what, std::string& error) {
  error = what + ": " + FileErrorText(errno);
  return false;
}

// A fresh file at `path`: whatever was under the name (an earlier attempt, a planted link) goes.
int CreateFresh(const std::string& path, mode_t mode) {
  unlink(path.c_str());
  return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies from `in` to `out` in the kernel where it can, by reading and writing where not.
bool CopyBlocks(int in, int out, const std::function<void(std::int64_t)>& copied) {
  std::int64_t total = 0;
  bool inKernel = true;
  std::vector<char> buffer;
  for (;;) {
    ssize_t count = -1;
    if (inKernel) {
      count = copy_file_range(in, nullptr, out, nullptr, kCopyBlock, 0);
      if (count < 0 && total == 0 &&
          (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        inKernel = false;
        continue;
      }
    } else {
      buffer.resize(kCopyBlock);
      count = read(in, buffer.data(), buffer.size());
      if (count > 0 && !WriteAll(out, buffer.data(), static_cast<std::size_t>(count))) return false;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    total += count;
    if (copied) copied(total);
  }
}

// A descriptor closed on every path, also when a progress callback throws.
class OwnedFd {
 public:
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) close(fd_);
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int Get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Closes now, so that a failure the destructor would lose is seen.
  bool Close() { return close(std::exchange(fd_, -1)) == 0; }
  // Hands the descriptor over, open.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The last close of a deleted file gives its blocks back, which a file system that discards them
// at once (ext4 mounted with `discard`) does within the close, about a second per gigabyte: done
// on a thread of its own, nobody waits for it.
template <class Owned>
void LetGoBehind(Owned owned) {
  try {
    std::thread([owned = std::move(owned)] {}).detach();
  } catch (const std::system_error&) {
    // No thread to spare: let go here.
  }
}

// The temporary file of a whole write, removed on every path unless it took its name or is kept.
class TemporaryName {
 public:
  explicit TemporaryName(std::string path) : path_(std::move(path)) {}
  ~TemporaryName() {
    if (!kept_) unlink(path_.c_str());
  }
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;
  const std::string& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

// Flushes the folder of `path`, so that a name given or taken there survives a power cut.
void SyncFolderOf(const std::string& path) {
  const auto folder = ToPath(path).parent_path();
  const OwnedFd folderFd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.Get() >= 0) fsync(folderFd.Get());
}

// Flushes and closes `file` (written under `temporary`), then gives it the name `path` and
// flushes the folder, so that the new name survives a power cut. The temporary file goes when it
// could not be written; a failed rename leaves it, whole.
bool FinishWhole(OwnedFd& file, TemporaryName& temporary, const std::string& path, std::string& error) {
  if (fsync(file.Get()) != 0 || !file.Close())
    return Failed("Não foi possível gravar " + temporary.Path() + " no disco", error);
  temporary.Keep();
  if (rename(temporary.Path().c_str(), path.c_str()) != 0) {
    Failed("Não foi possível dar a " + temporary.Path() + " o nome " + path, error);
    error += ". A cópia completa ficou em " + temporary.Path();
    return false;
  }
  SyncFolderOf(path);
  return true;
}

}  // namespace

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
  OwnedFd file(CreateFresh(path + ".parcial", 0644));
  if (file.Get() < 0) return Failed("Não foi possível criar " + path + ".parcial", error);
  TemporaryName temporary(path + ".parcial");
  if (!WriteAll(file.Get(), bytes.data(), bytes.size()))
    return Failed("Não foi possível gravar " + temporary.Path(), error);
  return FinishWhole(file, temporary, path, error);
}

bool RenameReplacing(const std::string& from, const std::string& to, std::string& error) {
  // Held open across the rename, the replaced file gives its blocks back only when let go of.
  auto replaced = std::make_unique<OwnedFd>(open(to.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (rename(from.c_str(), to.c_str()) != 0)
    return Failed("Não foi possível dar a " + from + " o nome " + to, error);
  if (replaced->Get() >= 0) LetGoBehind(std::move(replaced));
  return true;
}

namespace {

// What /proc tells of the processes that have a file open.
struct Openers {
  std::vector<std::string> holders;  // "fbserver (pid 4294)"
  std::vector<std::string> unseen;   // the names of those whose open files could not be read
};

std::string ProcessName(const std::string& pid) {
  std::FILE* comm = std::fopen(("/proc/" + pid + "/comm").c_str(), "re");
  char name[64] = "";
  if (comm) {
    if (!std::fgets(name, sizeof name, comm)) name[0] = '\0';
    std::fclose(comm);
  }
  std::string text = name;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text.empty() ? "pid " + pid : text + " (pid " + pid + ")";
}

// Whether the process is one of the kernel's own, which open no files (its flags, the ninth field
// of its stat after the name in parentheses, carry PF_KTHREAD).
bool IsKernelThread(const std::string& pid) {
  std::FILE* stat = std::fopen(("/proc/" + pid + "/stat").c_str(), "re");
  if (!stat) return false;
  char line[1024] = "";
  const bool read = std::fgets(line, sizeof line, stat) != nullptr;
  std::fclose(stat);
  const char* afterName = read ? std::strrchr(line, ')') : nullptr;
  if (!afterName) return false;
  char state = 0;
  int parent = 0, group = 0, session = 0, terminal = 0, terminalGroup = 0;
  unsigned flags = 0;
  return std::sscanf(afterName + 1, " %c %d %d %d %d %d %u", &state, &parent, &group, &session, &terminal,
                     &terminalGroup, &flags) == 7 &&
         (flags & 0x00200000u) != 0;
}

// The processes other than this one's `ownFd` that have the file `file` open. A process that ends
// meanwhile does not count.
Openers OpenersOf(const struct stat& file, int ownFd) {
  Openers openers;
  const std::string self = std::to_string(getpid());
  DIR* processes = opendir("/proc");
  if (!processes) return openers;
  while (const dirent* process = readdir(processes)) {
    const std::string pid = process->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const int fdFolder = open(("/proc/" + pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdFolder < 0) {
      if ((errno == EACCES || errno == EPERM) && !IsKernelThread(pid))
        openers.unseen.push_back(ProcessName(pid));
      continue;
    }
    DIR* fds = fdopendir(fdFolder);
    if (!fds) {
      close(fdFolder);
      continue;
    }
    bool holds = false;
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.' || (pid == self && fd->d_name == std::to_string(ownFd))) continue;
      struct stat opened {};
      holds = holds || (fstatat(fdFolder, fd->d_name, &opened, 0) == 0 && opened.st_dev == file.st_dev &&
                        opened.st_ino == file.st_ino);
    }
    closedir(fds);
    if (holds) openers.holders.push_back(ProcessName(pid));
  }
  closedir(processes);
  return openers;
}

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Another user's programs, each named once.
std::string UnseenText(std::vector<std::string> names) {
  for (auto& name : names) name = name.substr(0, name.find(" (pid "));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return Joined(names);
}

bool SameTimes(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool NotHeld(std::string& error) {
  error = "o arquivo não foi tomado";
  return false;
}

}  // namespace

struct HeldFile::State {
  ~State() {
    if (syncing.joinable()) syncing.join();
  }
  // The copy that took its name before it was on the disk: there before the database may go.
  bool CopyOnDisk(std::string& error) {
    if (copy.Get() < 0) return true;
    if (syncing.joinable()) syncing.join();
    // Again: the server wrote to the copy after the first pass began (it brought it online).
    if (syncError != 0) errno = syncError;
    if (syncError != 0 || fsync(copy.Get()) != 0)
      return Failed("Não foi possível gravar a cópia " + copyPath + " no disco", error);
    SyncFolderOf(copyPath);
    copy.Reset(-1);
    return true;
  }

  OwnedFd fd{-1};
  std::string path;
  struct stat taken {};  // as it was when taken: a write since then shows in its size or time
  OwnedFd copy{-1};
  std::string copyPath;
  std::thread syncing;
  int syncError = 0;
};

HeldFile::HeldFile() = default;
HeldFile::~HeldFile() = default;

bool HeldFile::Take(const std::string& path, int milliseconds, TakeReport& report, std::string& error) {
  state_.reset();
  report = {};
  auto state = std::make_unique<State>();
  state->path = path;
  state->fd.Reset(open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (state->fd.Get() < 0) {
    if (errno != ELOOP) return Failed("Não foi possível abrir " + path, error);
    error = "Não foi possível abrir " + path + ": é um link simbólico";
    return false;
  }
  const int fd = state->fd.Get();
  if (fstat(fd, &state->taken) != 0) return Failed("Não foi possível abrir " + path, error);
  if (!S_ISREG(state->taken.st_mode)) {
    error = "Não foi possível abrir " + path + ": não é um arquivo comum";
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  bool locked = false;
  for (;;) {
    std::string holder = "travado por outro processo";
    if (!locked && flock(fd, LOCK_EX | LOCK_NB) == 0) locked = true;
    if (!locked && errno != EWOULDBLOCK && errno != EINTR)
      return Failed("Não foi possível travar " + path, error);
    if (locked) {
      const Openers openers = OpenersOf(state->taken, fd);
      report.unseen = UnseenText(openers.unseen);
      if (openers.holders.empty()) break;
      holder = "aberto por " + Joined(openers.holders);
    }
    if (std::chrono::steady_clock::now() >= until) {
      report.stillHeld = true;
      error = holder;
      return false;
    }
    report.waited = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // After the wait: what the server wrote before it let go is in.
  if (fstat(fd, &state->taken) != 0) return Failed("Não foi possível abrir " + path, error);
  state_ = std::move(state);
  return true;
}

bool HeldFile::ReadStart(std::size_t size, std::string& bytes, std::string& error) {
  if (!state_) return NotHeld(error);
  bytes.assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    const ssize_t count = pread(state_->fd.Get(), bytes.data() + got, size - got, static_cast<off_t>(got));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Failed("Não foi possível ler " + state_->path, error);
    if (count == 0) break;
    got += static_cast<std::size_t>(count);
  }
  bytes.resize(got);
  return true;
}

std::int64_t HeldFile::Size() const { return state_ ? static_cast<std::int64_t>(state_->taken.st_size) : 0; }

bool HeldFile::CopyTo(const std::string& to, const std::function<void(std::int64_t copied)>& copied,
                      std::string& error) {
  if (!state_) return NotHeld(error);
  if (!state_->CopyOnDisk(error)) return false;
  const int in = state_->fd.Get();
  if (lseek(in, 0, SEEK_SET) != 0) return Failed("Não foi possível ler " + state_->path, error);
  OwnedFd out(CreateFresh(to + ".parcial", state_->taken.st_mode & 0777));
  if (out.Get() < 0) return Failed("Não foi possível criar " + to + ".parcial", error);
  TemporaryName temporary(to + ".parcial");
  // The source's owner too, where the program may give it (as root): a database copy stays
  // readable by the server's account that owned the database.
  if (fchown(out.Get(), state_->taken.st_uid, state_->taken.st_gid) != 0) {
    // Not the owner's to give: the copy stays the program's.
  }
  if (!CopyBlocks(in, out.Get(), copied))
    return Failed("Não foi possível copiar " + state_->path + " para " + temporary.Path(), error);
  // A copy that replaces nothing takes its name at once; one that would replace an earlier copy
  // is on the disk first.
  if (renameat2(AT_FDCWD, temporary.Path().c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
    return FinishWhole(out, temporary, to, error);
  temporary.Keep();
  state_->copy.Reset(out.Release());
  state_->copyPath = to;
  return true;
}

void HeldFile::StartCopyToDisk() {
  if (!state_ || state_->copy.Get() < 0 || state_->syncing.joinable()) return;
  state_->syncing = std::thread([state = state_.get()] {
    // Piece by piece, each on the disk before the next begins: whatever waits for the disk
    // meanwhile (the server's forced writes, the file system's journal) waits behind one piece,
    // not the whole copy. The fsync that follows is what puts it on the disk for sure.
    constexpr off_t kPiece = off_t{16} << 20;
    for (off_t at = 0; at < state->taken.st_size; at += kPiece) {
      if (sync_file_range(state->copy.Get(), at, kPiece,
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) !=
          0)
        break;
    }
    if (fsync(state->copy.Get()) != 0) state->syncError = errno;
  });
}

bool HeldFile::Delete(std::string& error) {
  // A 2.x server takes no lock and opens the file by name: under another name it can no longer,
  // so whoever has it open now is seen below.
  if (!state_) return NotHeld(error);
  if (!state_->CopyOnDisk(error)) return false;
  const std::string& path = state_->path;
  const std::string moved = path + ".excluindo";
  if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) != 0)
    return Failed("Não foi possível dar a " + path + " o nome " + moved + " para apagá-lo", error);
  const auto refuse = [&](const std::string& reason) {
    error = reason;
    if (renameat2(AT_FDCWD, moved.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
      error += ". O arquivo ficou com o nome " + moved + ": devolva-lhe o nome " + path;
    return false;
  };
  struct stat named {};
  if (lstat(moved.c_str(), &named) != 0 || named.st_dev != state_->taken.st_dev ||
      named.st_ino != state_->taken.st_ino)
    return refuse("O arquivo " + path + " foi trocado por outro depois de copiado");
  const Openers openers = OpenersOf(state_->taken, state_->fd.Get());
  if (!openers.holders.empty()) return refuse(path + " está aberto por " + Joined(openers.holders));
  struct stat now {};
  if (fstat(state_->fd.Get(), &now) != 0 || now.st_size != state_->taken.st_size ||
      !SameTimes(now.st_mtim, state_->taken.st_mtim))
    return refuse(path + " foi alterado depois de copiado");
  if (unlink(moved.c_str()) != 0) {
    std::string reason;
    Failed("Não foi possível apagar " + path, reason);
    return refuse(reason);
  }
  SyncFolderOf(path);
  LetGoBehind(std::move(state_));
  return true;
}

bool ReadableWhileWritten() { return true; }

bool CreateBackupFolder(const std::string& path, std::string& error) {
  if (mkdir(path.c_str(), 0755) != 0) return Failed("Não foi possível criar a pasta " + path, error);
  // A local server runs under its own account (Debian's: firebird). Hand the folder to its
  // group, closed to everyone else; an operator outside that group grants its user instead.
  const group* firebirdGroup = getgrnam("firebird");
  if (firebirdGroup && chown(path.c_str(), static_cast<uid_t>(-1), firebirdGroup->gr_gid) == 0) {
    chmod(path.c_str(), 02770);
  } else if (const passwd* firebirdUser = getpwnam("firebird")) {
    GrantUserThroughAcl(path, firebirdUser->pw_uid);
  }
  return true;
}

void KeepingTerminationHandling(const std::function<void()>& action) {
  struct Kept {
    const int signals[4] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
    struct sigaction handling[4]{};
    Kept() {
      for (int i = 0; i < 4; ++i) sigaction(signals[i], nullptr, &handling[i]);
    }
    ~Kept() {
      for (int i = 0; i < 4; ++i) sigaction(signals[i], &handling[i], nullptr);
    }
  } kept;
  action();
}

namespace dynlib {

void* Open(const std::string& nameOrPath, std::string& error) {
  void* library = dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = dlerror();
    error = reason ? reason : "unknown error";
  }
  return library;
}

void* Symbol(void* library, const char* name) { return dlsym(library, name); }

std::string PathOf(void* library) {
  link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
  return map->l_name;
}

void Close(void* library) { dlclose(library); }

}  // namespace dynlib

}  // namespace zelvano::platform
