/*
 * Finds the Firebird servers a test run may use and drives their command-line utilities as child
 * processes. Settings come from a KEY=VALUE file and are accepted only once the server has
 * answered a probe. StartWithCredentials spawns the child, and RunWithCredentials wraps it with
 * scratch files, waits for the end and hands back exit code and text. Database creation, isql and
 * gbak calls build on that and turn a non-zero exit into an exception. The fixture's SetUp has to
 * succeed before its other methods have a server to address.
 */
#include "support/FirebirdTestServer.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/Files.h"
#include "platform/Libraries.h"

extern char** environ;

namespace zelvano::test {

namespace {

// KEY=VALUE lines of the file a server script writes (`variable` names another one); empty when
// there is none.
std::map<std::string, std::string> ReadServerFile(const char* variable, const char* defaultFile) {
  std::map<std::string, std::string> values;
  const char* file = std::getenv(variable);
  if (!file) file = defaultFile;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    // Splits at the first '=' only, so "A=b=c" gives A the value "b=c". Lines without '=' are
    // skipped, and a repeated key keeps its last value.
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace

int StartWithCredentials(const ServerSettings& server, const std::vector<std::string>& arguments,
                         const std::string& inputFile, const std::string& outputFile) {
  std::vector<std::string> environment = {"ISC_USER=" + server.user, "ISC_PASSWORD=" + server.password};
  // The 2.5 utilities find their messages and lock folder under their own root, never 3.0's.
  if (!server.root.empty()) {
    environment.push_back("FIREBIRD=" + server.root);
    environment.push_back("FIREBIRD_LOCK=" + server.root + "/lock");
  }
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    // Inherited ISC_ variables are dropped, so that the user and password set above are the only
    // ones the child sees.
    if (entry.rfind("ISC_", 0) == 0) continue;
    // With a root of its own, the server's two entries replace the inherited ones; with an empty
    // root the inherited ones pass through.
    if (!server.root.empty() && (entry.rfind("FIREBIRD=", 0) == 0 || entry.rfind("FIREBIRD_LOCK=", 0) == 0))
      continue;
    environment.push_back(entry);
  }
  // envp and argv point into the strings of `environment` and `argvStrings`. Both vectors must be
  // complete before the pointers are taken, since growth could move the strings, and must live
  // until the spawn returns. A null pointer ends each array.
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvStrings = arguments;
  std::vector<char*> argv;
  for (auto& argument : argvStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The child performs the actions in the order they were added: descriptor 1 must already be the
  // output file when 2 is made a copy of it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  // A name without a slash is looked up on the PATH, one with a slash is used as a path.
  // `arguments` must hold at least the program.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("could not start " + arguments[0]);
  return child;
}

ProgramResult RunWithCredentials(const ServerSettings& server, const std::vector<std::string>& arguments,
                                 const std::string& input) {
  TempFolder scratch;
  const std::string inputFile = scratch.Write("input", input);
  const std::string outputFile = platform::FromPath(scratch.Path() / "output");
  const int child = StartWithCredentials(server, arguments, inputFile, outputFile);
  int status = 0;
  // The output is complete only when the child has ended, and `scratch` must exist until it has
  // been read.
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit code and reports -1, which callers treat as a failure
  // like any other non-zero value.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.Read("output")};
}

std::string SystemClientLibrary() {
  std::string error;
  void* library = platform::dynlib::Open("libfbclient.so.2", error);
  if (!library) throw std::runtime_error("no Firebird client library: " + error);
  // The loader picks the library by its usual search; canonical() then follows the symbolic links
  // to the real file.
  return platform::FromPath(std::filesystem::canonical(platform::dynlib::PathOf(library)));
}

void LetServerUse(const std::string& path) {
  const group* firebird = getgrnam("firebird");
  // The user id -1 leaves the owner as it is. chmod comes second because changing the group may
  // clear the set-group-ID bit. In 02770 that bit makes new entries of a folder inherit the
  // firebird group, and others get no access.
  if (!firebird || chown(path.c_str(), static_cast<uid_t>(-1), firebird->gr_gid) != 0 ||
      chmod(path.c_str(), 02770) != 0) {
    throw std::runtime_error("could not hand " + path + " to the firebird group");
  }
}

namespace {

// The server a script described with keys starting `prefix`, once it answers.
std::optional<ServerSettings> FindServer(const std::map<std::string, std::string>& values,
                                         const std::string& prefix, const std::string& script,
                                         std::string& whyNot) {
  // The password key decides whether a server was described at all. Once it is there, HOST, PORT
  // and USER are required and at() throws without them; only ROOT may be missing.
  if (values.count(prefix + "PASSWORD") == 0) {
    whyNot = "No Firebird test server: run scripts/" + script + " BUILD_DIR as root first.";
    return std::nullopt;
  }
  ServerSettings server{values.at(prefix + "HOST"), std::stoi(values.at(prefix + "PORT")),
                        values.at(prefix + "USER"), values.at(prefix + "PASSWORD"),
                        values.count(prefix + "ROOT") != 0 ? values.at(prefix + "ROOT") : std::string()};
  // A settings file can outlast its server, so a version query through the service manager checks
  // that it answers and takes these credentials.
  const auto probe = RunWithCredentials(
      server, {Tool(server, "fbsvcmgr"), Remote(server, "service_mgr"), "info_server_version"});
  if (probe.exitCode != 0) {
    whyNot = "The Firebird test server on port " + std::to_string(server.port) +
             " does not answer: " + probe.output;
    return std::nullopt;
  }
  return server;
}

}  // namespace

std::optional<ServerSettings> FindTestServer(std::string& whyNot) {
  return FindServer(ReadServerFile("ZELVANO_FB_TEST_ENV", ZELVANO_FB_TEST_ENV_FILE), "ZELVANO_FB_",
                    "firebird-test-server.sh", whyNot);
}

std::optional<ServerSettings> FindOldTestServer(std::string& whyNot) {
  return FindServer(ReadServerFile("ZELVANO_FB25_TEST_ENV", ZELVANO_FB25_TEST_ENV_FILE), "ZELVANO_FB25_",
                    "firebird25-test-server.sh", whyNot);
}

std::string Tool(const ServerSettings& server, const std::string& name) {
  if (!server.root.empty()) return server.root + "/bin/" + name;
  // Debian installs Firebird's isql as isql-fb; the other utilities keep their names.
  return name == "isql" ? "isql-fb" : name;
}

bool ServerOrSkip(const std::optional<ServerSettings>& server, const std::string& whyNot) {
  if (server) return true;
  if (TestServerRequired()) {
    ADD_FAILURE() << whyNot;
  } else {
    // GTEST_SKIP returns from the function it stands in without a value, which a bool function
    // cannot do, so a lambda holds it. The caller still runs on and must return when it gets
    // false.
    [&] { GTEST_SKIP() << whyNot; }();
  }
  return false;
}

// Only the variable's presence counts: even an empty value or "0" makes the server required.
bool TestServerRequired() { return std::getenv("ZELVANO_FB_REQUIRED") != nullptr; }

std::string Remote(const ServerSettings& server, const std::string& path) {
  return server.host + "/" + std::to_string(server.port) + ":" + path;
}

void CreateDatabase(const ServerSettings& server, const std::string& path, const std::string& sql,
                    const std::string& options) {
  // -b stops isql at the first error with a non-zero exit code. `sql` must end its last statement
  // with a semicolon, or the commit would become part of it.
  const auto result = RunWithCredentials(
      server, {Tool(server, "isql"), "-q", "-b", "-ch", "UTF8"},
      "create database '" + Remote(server, path) + "' " + options + ";\n" + sql + "\ncommit;\n");
  if (result.exitCode != 0) throw std::runtime_error("isql could not create " + path + ":\n" + result.output);
}

std::set<int> WholeNumbersIn(const std::string& text) {
  std::set<int> numbers;
  std::istringstream in(text);
  for (std::string word; in >> word;) {
    // Only words made wholly of digits count: "ID 7 -3 12 7" gives {7, 12}. A number too large for
    // int makes stoi throw.
    if (word.find_first_not_of("0123456789") == std::string::npos) numbers.insert(std::stoi(word));
  }
  return numbers;
}

std::string Isql(const ServerSettings& server, const std::string& path, const std::string& sql) {
  const auto result = RunWithCredentials(
      server, {Tool(server, "isql"), "-q", "-b", "-ch", "UTF8", Remote(server, path)}, sql);
  if (result.exitCode != 0) throw std::runtime_error("isql failed on " + path + ":\n" + result.output);
  return result.output;
}

void FirebirdTest::SetUp() {
  std::string whyNot;
  const auto server = FindTestServer(whyNot);
  if (!ServerOrSkip(server, whyNot)) return;
  server_ = *server;
  // The server creates its files under its own account, so it needs access to the folder the test
  // made.
  LetServerUse(platform::FromPath(serverFolder_.Path()));
}

void FirebirdTest::GbakRestore(const std::string& backupFile, const std::string& database) const {
  // With -se the server itself does the restore: both paths are opened by its account, and
  // `database` is a plain path without the host prefix.
  const auto result = RunWithCredentials(
      server_, {Tool(server_, "gbak"), "-c", "-se", Remote(server_, "service_mgr"), backupFile, database});
  if (result.exitCode != 0)
    throw std::runtime_error("gbak could not restore " + backupFile + ":\n" + result.output);
}

}  // namespace zelvano::test
