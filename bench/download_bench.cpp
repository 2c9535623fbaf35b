// Downloads one URL with the download component into a folder and prints the wall time and the
// memory the process used: its resident size before the download and its peak after it.
// Usage: download_bench <url> <folder>. Not a test: bench/download-bench.sh runs it.
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

#include "download/Download.h"

namespace {

// A "VmRSS"/"VmHWM" line of /proc/self/status, in KiB.
long StatusKib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: download_bench <url> <folder>\n";
    return 2;
  }
  zelvano::download::Download download;
  download.DownloadUrl = argv[1];
  download.DownloadDest = argv[2];
  download.DownloadNomeArq = "bench.bin";
  std::int64_t reads = 0;
  download.OnHookMonitor = [&reads](std::int64_t, std::int64_t) { ++reads; };

  const long idleKib = StatusKib("VmRSS");
  const auto start = std::chrono::steady_clock::now();
  const auto result = download.StartDownload();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (result.end != zelvano::download::TransferEnd::Complete) {
    std::cerr << "download failed: " << result.reason << "\n";
    return 1;
  }

  std::cout << "seconds=" << elapsed.count() << " idle_kib=" << idleKib << " peak_kib=" << StatusKib("VmHWM")
            << " reads=" << reads << "\n";
  return 0;
}
