/*
 * Builds a private Firebird root in a temporary folder, creates its security database with the
 * embedded engine, then spawns the server on that root and waits until it reports that it listens.
 * The report comes through a FIFO whose path the child gets in its environment, beside a preloaded
 * library. The configuration must be written before the security database is made, and both must
 * be there before the server starts. The process id is shared by start, stop, continue and
 * destruction, and zero means there is no child to end.
 */
#include "support/OwnFirebirdServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/Files.h"

extern char** environ;

namespace zelvano::test {

namespace {

// Debian's install: the server, its shared files, the script its package makes security3.fdb with.
const char* const kServer = "/usr/sbin/firebird";
const char* const kDebianRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
const char* const kSecuritySql = "/usr/share/firebird/3.0/security.sql";

}  // namespace

// Binding to port 0 lets the kernel choose a free port, and getsockname reads back which one. If
// the socket could not be made, bind fails too and the call raises. The probe is closed before the
// return, so the caller can bind the port itself.
int SilentPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  close(probe);
  if (!bound) throw std::runtime_error("no free port on loopback");
  return ntohs(address.sin_port);
}

OwnFirebirdServer::OwnFirebirdServer(const std::string& conf, const std::string& password) {
  namespace fs = std::filesystem;
  const fs::path root = root_.Path();
  // The server reads its configuration and messages under FIREBIRD; plugins, character sets and
  // UDFs stay in Debian's folders, which it only reads.
  fs::create_directory(root / "lock");
  fs::create_directory(root / "tmp");
  fs::create_directory(root / "data");
  fs::copy_file(fs::path(kDebianRoot) / "plugins.conf", root / "plugins.conf");
  fs::create_symlink(fs::path(kDebianRoot) / "firebird.msg", root / "firebird.msg");
  root_.Write("databases.conf", "");
  // The port is chosen before firebird.conf is written because both the file and the clients'
  // settings must name the same one.
  settings_ = {"localhost", SilentPort(), "SYSDBA", password, {}};
  root_.Write("firebird.conf", "RemoteServicePort = " + std::to_string(settings_.port) +
                                   "\nRemoteBindAddress = 127.0.0.1\nSecurityDatabase = " +
                                   platform::FromPath(root / "security3.fdb") + "\n" + conf + "\n");
  CreateSecurityDatabase(password);
  Start();
}

std::string OwnFirebirdServer::Folder() const { return platform::FromPath(root_.Path() / "data"); }

// As Debian's package makes it: an empty database, the legacy user manager's tables, SYSDBA.
// The engine runs inside isql here (embedded), on this root alone.
void OwnFirebirdServer::CreateSecurityDatabase(const std::string& password) const {
  const std::string database = platform::FromPath(root_.Path() / "security3.fdb");
  const ServerSettings embedded{"", 0, "SYSDBA", "", platform::FromPath(root_.Path())};
  // The order matters: the file must exist before the script can fill it, and the script's tables
  // come before SYSDBA. With -b isql stops at the first failing statement and exits nonzero, which
  // the loop turns into an error carrying its output.
  const std::vector<std::pair<std::vector<std::string>, std::string>> steps = {
      {{"isql-fb", "-q", "-b"}, "create database '" + database + "';\n"},
      {{"isql-fb", "-q", "-b", "-i", kSecuritySql, database}, ""},
      {{"isql-fb", "-q", "-b", database},
       "create or alter user SYSDBA password '" + password + "' using plugin Srp;\ncommit;\n"},
  };
  for (const auto& [arguments, input] : steps) {
    const auto result = RunWithCredentials(embedded, arguments, input);
    if (result.exitCode != 0) throw std::runtime_error("could not make " + database + ":\n" + result.output);
  }
}

void OwnFirebirdServer::Start() {
  const std::string root = platform::FromPath(root_.Path());
  const std::string fifo = root + "/listening";
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("no FIFO at " + fifo);
  // Opened before the spawn so that a reader is already there when the child opens the FIFO to
  // write. O_NONBLOCK lets this open return without a writer, and O_CLOEXEC keeps the descriptor
  // out of the child.
  const int notice = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (notice < 0) throw std::runtime_error("could not open " + fifo);
  std::vector<std::string> environment = {"FIREBIRD=" + root, "FIREBIRD_LOCK=" + root + "/lock",
                                          "FIREBIRD_TMP=" + root + "/tmp", "LD_PRELOAD=" LISTEN_NOTICE_PATH,
                                          "ZELVANO_LISTEN_NOTICE=" + fifo};
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    // Inherited values of these variables would stand beside the ones set above and could lead the
    // child to another root or library, so they are left out.
    if (entry.rfind("FIREBIRD", 0) != 0 && entry.rfind("LD_PRELOAD=", 0) != 0 && entry.rfind("ISC_", 0) != 0)
      environment.push_back(entry);
  }
  std::vector<char*> envp;
  // The pointers lead into the strings of `environment`, which must not grow or change from here
  // until the spawn.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string server = kServer;
  char* argv[] = {server.data(), nullptr};
  const std::string output = root + "/server.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Standard error follows standard output into server.out, so this must come after descriptor 1
  // is opened. The text ends up in the error raised below.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const int spawned = posix_spawn(&pid_, kServer, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    close(notice);
    pid_ = 0;
    throw std::runtime_error("could not start " + server);
  }
  // The line once it listens, or the server's exit; 30 s at most.
  const int exited = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  pollfd waits[] = {{notice, POLLIN, 0}, {exited, POLLIN, 0}};
  char line[16] = {};
  const bool listening = poll(waits, exited >= 0 ? 2 : 1, 30000) > 0 && (waits[0].revents & POLLIN) != 0 &&
                         read(notice, line, sizeof line) > 0;
  close(notice);
  if (exited >= 0) close(exited);
  if (listening) return;
  // An exception leaving the constructor means the destructor never runs, so the child is killed
  // and reaped here.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = 0;
  throw std::runtime_error("the own Firebird server did not listen:\n" + root_.Read("server.out"));
}

OwnFirebirdServer::~OwnFirebirdServer() {
  if (pid_ == 0) return;
  // A server of this test alone, with nothing to keep: ended at once.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

// SIGSTOP cannot be caught or ignored. The kernel still accepts connections into the listening
// socket's queue, so a client may connect and then get no answer until Continue().
void OwnFirebirdServer::Stop() const { kill(pid_, SIGSTOP); }
void OwnFirebirdServer::Continue() const { kill(pid_, SIGCONT); }

}  // namespace zelvano::test
