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
#include <stdexcept>

#include "platform/Files.h"
#include "platform/Libraries.h"

extern char** environ;

namespace zelvano::test {

namespace {

// KEY=VALUE lines of the file the server script writes; empty when there is none.
std::map<std::string, std::string> ReadServerFile() {
  std::map<std::string, std::string> values;
  const char* file = std::getenv("ZELVANO_FB_TEST_ENV");
  if (!file) file = ZELVANO_FB_TEST_ENV_FILE;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace

ProgramResult RunWithCredentials(const ServerSettings& server, const std::vector<std::string>& arguments,
                                 const std::string& input) {
  TempFolder scratch;
  const std::string inputFile = scratch.Write("input", input);
  const std::string outputFile = platform::FromPath(scratch.Path() / "output");

  std::vector<std::string> environment = {"ISC_USER=" + server.user, "ISC_PASSWORD=" + server.password};
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    if (entry.rfind("ISC_", 0) != 0) environment.push_back(entry);
  }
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
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("could not start " + arguments[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.Read("output")};
}

std::string SystemClientLibrary() {
  std::string error;
  void* library = platform::dynlib::Open("libfbclient.so.2", error);
  if (!library) throw std::runtime_error("no Firebird client library: " + error);
  return platform::FromPath(std::filesystem::canonical(platform::dynlib::PathOf(library)));
}

void LetServerUse(const std::string& path) {
  const group* firebird = getgrnam("firebird");
  if (!firebird || chown(path.c_str(), static_cast<uid_t>(-1), firebird->gr_gid) != 0 ||
      chmod(path.c_str(), 02770) != 0) {
    throw std::runtime_error("could not hand " + path + " to the firebird group");
  }
}

std::optional<ServerSettings> FindTestServer(std::string& whyNot) {
  const auto values = ReadServerFile();
  if (values.count("ZELVANO_FB_PASSWORD") == 0) {
    whyNot = "No Firebird test server: run scripts/firebird-test-server.sh BUILD_DIR as root first.";
    return std::nullopt;
  }
  ServerSettings server{values.at("ZELVANO_FB_HOST"), std::stoi(values.at("ZELVANO_FB_PORT")),
                        values.at("ZELVANO_FB_USER"), values.at("ZELVANO_FB_PASSWORD")};
  const auto probe =
      RunWithCredentials(server, {"fbsvcmgr", Remote(server, "service_mgr"), "info_server_version"});
  if (probe.exitCode != 0) {
    whyNot = "The Firebird test server does not answer: " + probe.output;
    return std::nullopt;
  }
  return server;
}

bool TestServerRequired() { return std::getenv("ZELVANO_FB_REQUIRED") != nullptr; }

std::string Remote(const ServerSettings& server, const std::string& path) {
  return server.host + "/" + std::to_string(server.port) + ":" + path;
}

void CreateDatabase(const ServerSettings& server, const std::string& path, const std::string& sql) {
  const auto result = RunWithCredentials(
      server, {"isql-fb", "-q", "-b", "-ch", "UTF8"},
      "create database '" + Remote(server, path) + "' default character set UTF8;\n" + sql + "\ncommit;\n");
  if (result.exitCode != 0)
    throw std::runtime_error("isql-fb could not create " + path + ":\n" + result.output);
}

std::string Isql(const ServerSettings& server, const std::string& path, const std::string& sql) {
  const auto result =
      RunWithCredentials(server, {"isql-fb", "-q", "-b", "-ch", "UTF8", Remote(server, path)}, sql);
  if (result.exitCode != 0) throw std::runtime_error("isql-fb failed on " + path + ":\n" + result.output);
  return result.output;
}

void FirebirdTest::SetUp() {
  std::string whyNot;
  const auto server = FindTestServer(whyNot);
  if (!server) {
    if (TestServerRequired()) FAIL() << whyNot;
    GTEST_SKIP() << whyNot;
  }
  server_ = *server;
  LetServerUse(platform::FromPath(serverFolder_.Path()));
}

void FirebirdTest::GbakRestore(const std::string& backupFile, const std::string& database) const {
  const auto result = RunWithCredentials(
      server_, {"gbak", "-c", "-se", Remote(server_, "service_mgr"), backupFile, database});
  if (result.exitCode != 0)
    throw std::runtime_error("gbak could not restore " + backupFile + ":\n" + result.output);
}

}  // namespace zelvano::test
