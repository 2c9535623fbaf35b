// The platform layer on Linux and other POSIX systems.
#include "platform/Platform.h"

#include <dlfcn.h>
#include <grp.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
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

bool CreateBackupFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0755) != 0) return false;
  // A local server runs under its own account: let its group write here, nobody else.
  if (const group* firebird = getgrnam("firebird")) {
    if (chown(path.c_str(), static_cast<uid_t>(-1), firebird->gr_gid) == 0)
      chmod(path.c_str(), 02770);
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
