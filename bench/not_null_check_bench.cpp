// Times the look for NULL under NOT NULL that BACKUP makes before its service, on a database
// the server holds, and prints the median of the rounds and what was found.
// Usage: not_null_check_bench DATABASE USER PASSWORD [rounds]   (DATABASE as the client names it,
// host/port:path)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "firebird/DatabaseAttachment.h"
#include "operations/checks/NotNullData.h"

using namespace zelvano;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: not_null_check_bench DATABASE USER PASSWORD [rounds]\n");
    return 2;
  }
  const int rounds = argc > 4 ? std::stoi(argv[4]) : 5;
  firebird::ClientLibraryLoader loader("./");
  firebird::DatabaseAttachment attachment(loader.Current(), argv[1], argv[2], argv[3]);
  std::vector<double> seconds;
  operations::NullsFound found;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    found = operations::NullsUnderNotNull(attachment, std::chrono::minutes(10));
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  std::printf("check_s=%.3f findings=%zu unread=%zu\n", seconds[seconds.size() / 2], found.findings.size(),
              found.unread.size());
  for (const auto& finding : found.findings) std::printf("  %s\n", finding.c_str());
  return 0;
}
