// Runs BACKUP or RESTORE once, as the window would, and prints how long each phase took and
// the process's peak memory. Usage: backup_restore_bench backup|restore PROGRAM_FOLDER/ [TIMED_LOG]
// (the folder holds migracao.ini and zelvano3.ini; TIMED_LOG gets each log line after the
// seconds since the start, to see where the time goes).
// The service phase runs from the service's first verbose line to its last; before and after it
// come the operation's own steps (BACKUP: checks, shutdown, generators; then the record and its
// SHA-256. RESTORE: the backup file's SHA-256 and room; then the checks of the restored database).
// BACKUP's copy is timed on its own, and the whole of BACKUP (the click: checks, service, record,
// copy, deletion) too.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "operations/ServiceOperations.h"
#include "operations/StageLine.h"
#include "settings/ProgramSettings.h"

using namespace zelvano;
using Clock = std::chrono::steady_clock;

namespace {

// Takes the log lines as the window does (keeps them) and notes when the phases begin and end.
class TimingConsole : public Console {
 public:
  void AppendLine(const std::string& line) override {
    const auto now = Clock::now();
    if (line.rfind("gbak:", 0) == 0) {
      if (serviceStart == Clock::time_point{}) serviceStart = now;
      serviceEnd = now;
    }
    if (line == Stage("Copiando banco de dados")) copyStart = now;
    if (line == Stage("Arquivo copiado com sucesso")) copyEnd = now;
    if (line == Stage("Restore Concluido")) restoreEnd = now;
    bytes += line.size();
    log.push_back(line);
    times.push_back(now);
  }
  void ClearLog() override {
    log.clear();
    times.clear();
  }
  void SetProgressMaximum(std::int64_t) override {}
  void SetProgressPosition(std::int64_t) override {}
  ProgressBarState ProgressState() const override { return {}; }
  // Unattended: the benchmark goes on past every question.
  bool Ask(const std::string&) override { return true; }
  void MarkComplete(Operation) override { completed = true; }
  // The pause is the window's; the restore's service phase starts when it ends.
  void Pause(int) override { pauseEnd = Clock::now(); }

  std::vector<std::string> log;
  std::vector<Clock::time_point> times;
  std::size_t bytes = 0;
  bool completed = false;
  Clock::time_point serviceStart, serviceEnd, copyStart, copyEnd, restoreEnd, pauseEnd;
};

class PrintedAviso : public Aviso {
 public:
  void MsgWarning(const std::string& texto) override { std::cerr << "aviso: " << texto << "\n"; }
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: backup_restore_bench backup|restore PROGRAM_FOLDER/ [TIMED_LOG]\n";
    return 2;
  }
  const std::string mode = argv[1];
  const std::string pasta = argv[2];
  TimingConsole console;
  TMigracao migra(std::make_unique<PrintedAviso>(), pasta);
  ServiceOperations operations(console, ReadProgramSettings(pasta), pasta);
  try {
    const auto start = Clock::now();
    if (mode == "backup") {
      operations.RunBackup(ReadMigracaoSettings(migra));
      std::printf("service_s=%.3f before_s=%.3f after_s=%.3f copy_s=%.3f total_s=%.3f",
                  Seconds(console.serviceStart, console.serviceEnd), Seconds(start, console.serviceStart),
                  Seconds(console.serviceEnd, console.copyStart), Seconds(console.copyStart, console.copyEnd),
                  Seconds(start, Clock::now()));
    } else {
      operations.RunRestore(ReadMigracaoSettings(migra));
      std::printf(
          "service_s=%.3f before_s=%.3f after_s=%.3f", Seconds(console.serviceStart, console.serviceEnd),
          Seconds(console.pauseEnd, console.serviceStart), Seconds(console.serviceEnd, console.restoreEnd));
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
