// Loaded (LD_PRELOAD) into a Firebird server that a test starts: once the server listens, one line
// goes to the FIFO that ZELVANO_LISTEN_NOTICE names (the server closes the descriptors it was
// given), so the test waits for that line, not for a time. The server is not built with the
// sanitizers, nor is this.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int listen(int socket, int backlog) {
  using Listen = int (*)(int, int);
  static const auto kReal = reinterpret_cast<Listen>(dlsym(RTLD_NEXT, "listen"));
  const int result = kReal(socket, backlog);
  if (const char* notice = std::getenv("ZELVANO_LISTEN_NOTICE"); result == 0 && notice) {
    const int out = open(notice, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    unsetenv("ZELVANO_LISTEN_NOTICE");
    if (out < 0) return result;
    // Unsaid, the test waits to the end of its bound and says the server did not listen.
    const ssize_t said = write(out, "listening\n", 10);
    static_cast<void>(said);
    close(out);
  }
  return result;
}
