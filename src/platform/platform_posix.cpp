// The platform layer on Linux and other POSIX systems.
#include "platform/Platform.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <system_error>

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

bool IsWindows64() {
  utsname name{};
  if (uname(&name) != 0) return sizeof(void*) == 8;
  return std::string(name.machine).find("64") != std::string::npos;
}

void OpenWithDesktop(const std::string& path) {
  // Detached through a double fork, so no zombie is left and the opened program outlives us.
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    if (fork() == 0) {
      execlp("xdg-open", "xdg-open", path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (child > 0) waitpid(child, nullptr, 0);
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

namespace {

// Gives one user read, write and search rights on `path` through a POSIX access ACL, for an
// owner who cannot hand the folder to that user's group. Others keep what they had.
bool GrantUserThroughAcl(const std::string& path, uid_t user) {
  const std::uint32_t kAnyone = 0xFFFFFFFF;
  // Version 2 of the kernel's ACL layout: user-obj, named user, group-obj, mask, other.
  const std::uint32_t entries[][3] = {{0x01, 7, kAnyone}, {0x02, 7, user}, {0x04, 5, kAnyone}, {0x10, 7, kAnyone},
                                      {0x20, 5, kAnyone}};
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

bool CreateBackupFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) return false;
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

std::string DefaultLocalBackup() { return "/var/backups/ZARNEKNOVO"; }

std::string DefaultFbClient3() { return "/opt/firebird/lib/libfbclient.so"; }

std::vector<std::string> ClientLibraryNames() { return {"libfbclient.so", "libfbclient.so.2"}; }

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
