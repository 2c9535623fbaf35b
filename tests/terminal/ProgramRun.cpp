/*
 * Starts a program with its output going to files in a scratch folder, then polls it every 20 ms
 * until it ends or its time limit kills it. Each round also reads those files, or one the caller
 * names, to see whether the wanted signal is due. The result is read back once the child has been
 * waited for, while the scratch folder still exists.
 */
#include "ProgramRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "platform/Files.h"
#include "support/TempFolder.h"

extern char** environ;

namespace zelvano::test {
namespace {

// A file that cannot be opened reads as empty, so one not yet created just means "not yet"; an
// empty `text` is found even there.
bool FileHolds(const std::string& path, const std::string& text) {
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return bytes.find(text) != std::string::npos;
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options) {
  TempFolder scratch;
  const std::string outFile = platform::FromPath(scratch.Path() / "out");
  const std::string errFile = platform::FromPath(scratch.Path() / "err");

  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    // The "=" belongs to the prefix: taking away "HOME" leaves "HOMEPAGE=x" in place.
    const bool taken = std::any_of(options.unset.begin(), options.unset.end(),
                                   [&](const std::string& name) { return entry.rfind(name + "=", 0) == 0; });
    if (!taken) environment.push_back(entry);
  }
  // Appended, not replaced: a variable that is already set must also be in `unset`, or the child
  // gets both entries.
  environment.insert(environment.end(), options.set.begin(), options.set.end());
  std::vector<char*> envp;
  // The pointers are taken only once the vector is complete, as its growth could move the strings.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : argvStrings) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int input[2] = {-1, -1};
  // Close-on-exec leaves the child only the copy that dup2 puts on descriptor 0.
  if (options.silentInput && pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.silentInput) {
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (options.outputClosed) {
    posix_spawn_file_actions_addclose(&actions, 1);
    posix_spawn_file_actions_addclose(&actions, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (options.silentInput) close(input[0]);
  if (spawned != 0) throw std::runtime_error("could not start " + program);

  const auto start = std::chrono::steady_clock::now();
  // With no signal wanted this starts true, so the loop sends none and the check after it passes.
  bool signalled = options.signal == 0;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The first condition given wins: error text, then output text, then the file. The first two
    // need the output open, as Read throws where its file is missing.
    const bool due = !options.signalOnError.empty()
                         ? scratch.Read("err").find(options.signalOnError) != std::string::npos
                     : !options.signalOnOutput.empty()
                         ? scratch.Read("out").find(options.signalOnOutput) != std::string::npos
                         : FileHolds(options.signalWhenFile, options.signalWhenText);
    if (!signalled && due) {
      kill(child, options.signal);
      signalled = true;
    }
    if (elapsed > options.limit) {
      kill(child, SIGKILL);
      // Waits for the killed child, so that `status` tells of the signal and the result becomes
      // -1.
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Held open until now, so that the child's reads wait instead of meeting the end of input.
  if (options.silentInput) close(input[1]);
  if (!signalled) throw std::runtime_error(program + " ended before the signal could be sent");
  if (options.outputClosed) return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, {}};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, scratch.Read("out"), scratch.Read("err")};
}

}  // namespace zelvano::test
