/*
 * Copies an installed Firebird 2.5 tree into a temporary folder, gives the copy a free port and
 * its own lock and temporary folders, and spawns its server. The constructor then tries to connect
 * until the port answers, the child ends or 30 seconds have passed. Stop and Continue signal that
 * child, and the destructor kills and reaps it.
 */
#include "support/OwnOldServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/OwnFirebirdServer.h"

namespace zelvano::test {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Only the connection is tested: it is refused while nothing listens on the port, and closed again
// without a byte being sent.
bool Answers(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// The install without the shared server's lock, temporary and run folders; its port replaced,
// `settings` added.
void CopyInstall(const std::filesystem::path& from, const std::filesystem::path& to, int port,
                 const std::string& settings) {
  std::filesystem::create_directory(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    const auto name = entry.path().filename();
    if (name == "lock" || name == "tmp" || name == "run") continue;
    std::filesystem::copy(entry.path(), to / name, std::filesystem::copy_options::recursive);
  }
  for (const char* folder : {"lock", "tmp"}) std::filesystem::create_directory(to / folder);
  std::ifstream in(to / "firebird.conf");
  std::stringstream conf;
  for (std::string line; std::getline(in, line);) {
    // Only lines that begin with the name are dropped. A commented one such as "#RemoteServicePort
    // = 3050" begins with "#" and stays, which does no harm, as the new value is appended at the
    // end.
    if (line.rfind("RemoteServicePort", 0) != 0) conf << line << "\n";
  }
  in.close();
  conf << "RemoteServicePort = " << port << "\n" << settings << "\n";
  std::ofstream(to / "firebird.conf", std::ios::trunc) << conf.str();
}

}  // namespace

// Starting from a copy of `shared` keeps its host and administrator; the port and the root are
// then replaced by those of the copy.
OwnOldServer::OwnOldServer(const ServerSettings& shared, const std::string& settings) : settings_(shared) {
  settings_.port = SilentPort();
  const auto root = folder_.Path() / "firebird25";
  CopyInstall(shared.root, root, settings_.port, settings);
  settings_.root = root.string();
  // This is the child's whole environment. Nothing is inherited from the test process, so its own
  // FIREBIRD variables cannot reach the server.
  std::vector<std::string> environment = {
      "FIREBIRD=" + settings_.root, "FIREBIRD_LOCK=" + settings_.root + "/lock",
      "FIREBIRD_TMP=" + settings_.root + "/tmp", "FIREBIRD_MSG=" + settings_.root,
      // 2.5.9 signals threads that may have ended; a stack cache this large never reuses theirs,
      // which Debian 12's C library would otherwise answer with a crash.
      "GLIBC_TUNABLES=glibc.pthread.stack_cache_size=0x100000000"};
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = settings_.root + "/bin/fbserver";
  char* argv[] = {program.data(), nullptr};
  if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    throw std::runtime_error("could not start " + program);
  }
  // It listens once it has started; a server that ends instead is no server.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!Answers(settings_.port)) {
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs and its id once it has ended. That call
    // also reaps it, so the id is dropped at once and cannot be signalled later.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("the copy of the 2.5 server ended at its start");
    }
    if (std::chrono::steady_clock::now() > deadline) {
      // The destructor does not run when the constructor raises, so the child is ended here.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      throw std::runtime_error("the copy of the 2.5 server never listened");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

OwnOldServer::~OwnOldServer() {
  // The check also guards the signals below: kill with -1 would reach every process this user may
  // signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGCONT);
  kill(pid_, SIGKILL);
  int status = 0;
  waitpid(pid_, &status, 0);
}

void OwnOldServer::Stop() const { kill(pid_, SIGSTOP); }
void OwnOldServer::Continue() const { kill(pid_, SIGCONT); }

}  // namespace zelvano::test
