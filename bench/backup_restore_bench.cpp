// Runs BACKUP or RESTORE once, as the window would (the RESTORE pause too), and prints how long
// each step took, from the times of the log lines that end them, and the process's peak memory.
// Usage: backup_restore_bench backup|restore PROGRAM_FOLDER/ [TIMED_LOG]
// (the folder holds migracao.ini and zelvano3.ini; TIMED_LOG gets each log line after the
// seconds since the start, to see where the time goes).
// BACKUP: checks_s (the checks before, the question, the single-user shutdown), full_s (the full
// shutdown read back), take_s (the database file taken), copy_s (to BDZARNEK.FDB), online_s (the
// copy online, the catalog read from it), service_s (to the service's last line), record_s (the
// rest of the SHA-256, the record, the rename), delete_s (the shutdown re-read from the held
// file, the copy on the disk, the deletion). RESTORE: pause_s (the client library's copy and the
// pause), checks_s (the server's version, the record read), room_s (the backup file's size
// against the record, the room, to the service's first line), service_s (the SHA-256 computed
// alongside), hash_s (the service's end and what is left of the SHA-256, to its proof), after_s
// (the checks of the restored database and the summary); click_s is the click less its pause.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "operations/ServiceOperations.h"
#include "operations/StageLine.h"
#include "settings/ProgramSettings.h"

using namespace zelvano;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the log lines as the window does (keeps them, with their times).
class TimingConsole : public operations::Console {
 public:
  void AppendLine(const std::string& line) override {
    log.push_back(line);
    times.push_back(Clock::now());
  }
  void ClearLog() override {}
  void SetProgressMaximum(std::int64_t) override {}
  void SetProgressPosition(std::int64_t) override {}
  operations::ProgressBarState ProgressState() const override { return {}; }
  // Unattended: the benchmark goes on past every question.
  bool Ask(const std::string&) override { return true; }
  void MarkComplete(operations::Operation) override { completed = true; }
  void Pause(int milliseconds) override {
    pauseStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    pauseEnd = Clock::now();
  }

  // The first line from `from` on that `matches`, and the last of all; the log's size for none.
  std::size_t Find(std::size_t from, const std::function<bool(const std::string&)>& matches) const {
    for (std::size_t i = from; i < log.size(); ++i)
      if (matches(log[i])) return i;
    return log.size();
  }
  std::size_t Last(const std::function<bool(const std::string&)>& matches) const {
    for (std::size_t i = log.size(); i > 0; --i)
      if (matches(log[i - 1])) return i - 1;
    return log.size();
  }

  std::vector<std::string> log;
  std::vector<Clock::time_point> times;
  bool completed = false;
  Clock::time_point pauseStart, pauseEnd;
};

class PrintedAviso : public settings::Aviso {
 public:
  void MsgWarning(const std::string& text) override { std::cerr << "aviso: " << text << "\n"; }
};

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

auto Is(const std::string& stage) {
  return [line = operations::Stage(stage)](const std::string& each) { return each == line; };
}
auto Has(const std::string& part) {
  return [part](const std::string& each) { return each.find(part) != std::string::npos; };
}
bool ServiceLine(const std::string& line) { return line.rfind("gbak:", 0) == 0; }

// One step per end: each runs from the previous end (the first from `start`) to its own; a step
// whose line is missing ends where the previous one did.
struct Steps {
  const TimingConsole& console;
  Clock::time_point at;
  std::string printed;
  void End(const char* name, Clock::time_point end) {
    if (end < at) end = at;
    char text[64];
    std::snprintf(text, sizeof text, "%s=%.3f ", name, Seconds(at, end));
    printed += text;
    at = end;
  }
  void End(const char* name, std::size_t line) {
    End(name, line < console.times.size() ? console.times[line] : at);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: backup_restore_bench backup|restore PROGRAM_FOLDER/ [TIMED_LOG]\n";
    return 2;
  }
  const std::string mode = argv[1];
  const std::string folder = argv[2];
  TimingConsole console;
  settings::TMigracao migra(std::make_unique<PrintedAviso>(), folder);
  operations::ServiceOperations operations(console, settings::ReadProgramSettings(folder), folder);
  try {
    const auto start = Clock::now();
    Steps steps{console, start, {}};
    if (mode == "backup") {
      operations.RunBackup(settings::ReadMigracaoSettings(migra));
      const auto end = Clock::now();
      const std::size_t serviceEnd = console.Last(ServiceLine);
      steps.End("checks_s", console.Find(0, Is("Banco de dados em shutdown monousuário")));
      steps.End("full_s", console.Find(0, Is("Banco de dados fechado a todos (shutdown total)")));
      steps.End("take_s", console.Find(0, Is("Copiando banco de dados")));
      steps.End("copy_s", console.Find(0, Is("Arquivo copiado com sucesso")));
      steps.End("online_s", console.Find(0, Has("Registrados para o RESTORE")));
      steps.End("service_s", serviceEnd);
      steps.End("record_s", console.Find(serviceEnd, Is("Deletando banco de dados")));
      steps.End("delete_s", end);
      std::printf("%stotal_s=%.3f", steps.printed.c_str(), Seconds(start, end));
    } else {
      operations.RunRestore(settings::ReadMigracaoSettings(migra));
      const auto end = Clock::now();
      steps.End("pause_s", console.pauseEnd);
      const std::size_t serviceEnd = console.Last(ServiceLine);
      steps.End("checks_s", console.Find(0, Has("Conferindo o arquivo de backup")));
      steps.End("room_s", console.Find(0, ServiceLine));
      steps.End("service_s", serviceEnd);
      steps.End("hash_s", console.Find(serviceEnd, Has("Arquivo de backup conferido")));
      steps.End("after_s", end);
      std::printf("%stotal_s=%.3f click_s=%.3f", steps.printed.c_str(), Seconds(start, end),
                  Seconds(start, end) - Seconds(console.pauseStart, console.pauseEnd));
    }
    std::printf(" lines=%zu peak_rss_mb=%.1f complete=%d\n", console.log.size(), PeakMemoryKb() / 1024.0,
                console.completed ? 1 : 0);
    if (argc == 4) {
      std::ofstream timed(argv[3]);
      for (std::size_t i = 0; i < console.log.size(); ++i) {
        timed << std::fixed << Seconds(start, console.times[i]) << ' ' << console.log[i] << '\n';
      }
    }
  } catch (const std::exception& error) {
    std::cerr << "falhou: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
