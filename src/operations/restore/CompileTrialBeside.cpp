#include "operations/restore/CompileTrialBeside.h"

#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "operations/restore/RestoredDatabase.h"

namespace zelvano::operations {

namespace {

// A call left behind on a silent server may still run in the library the loader loaded: it stays
// loaded for as long as the program runs.
void KeepLoaded(std::unique_ptr<firebird::ClientLibraryLoader> loader) {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<firebird::ClientLibraryLoader>> kept;
  const std::lock_guard<std::mutex> lock(mutex);
  kept.push_back(std::move(loader));
}

CompileTrialBeside::Outcome TryOnCopy(const firebird::RestoreService& restore, const std::string& copy,
                                      const std::string& programFolder,
                                      const std::shared_ptr<firebird::ServerWait>& wait) {
  auto loader = std::make_unique<firebird::ClientLibraryLoader>(programFolder);
  firebird::RestoreService metadata(*loader);
  metadata.Protocol = restore.Protocol;
  metadata.Host = restore.Host;
  metadata.Port = restore.Port;
  metadata.UserName = restore.UserName;
  metadata.Password = restore.Password;
  metadata.Database = copy;
  metadata.BackupFiles = restore.BackupFiles;
  metadata.Options = {firebird::RestoreOption::MetadataOnly};
  metadata.Verbose = false;
  metadata.Wait = wait;
  CompileTrialBeside::Outcome outcome;
  try {
    metadata.Restore();
    outcome.trial = firebird::ReadDatabase(metadata, TryCompilingSources);
  } catch (const std::exception& error) {
    outcome.failure = error.what();
  }
  if (const text::Refusal refusal = RemoveDatabase(metadata, true)) outcome.leftOver = refusal.Why();
  if (wait->GivenUp()) KeepLoaded(std::move(loader));
  return outcome;
}

}  // namespace

CompileTrialBeside::CompileTrialBeside(const firebird::RestoreService& restore, std::string copy,
                                       std::string programFolder)
    : copy_(std::move(copy)),
      wait_(std::make_shared<firebird::ServerWait>(restore.Wait->Limits())),
      stopFrom_(restore.Wait),
      outcome_(std::async(std::launch::async,
                          [restore, copy = copy_, folder = std::move(programFolder), wait = wait_] {
                            return TryOnCopy(restore, copy, folder, wait);
                          })) {}

CompileTrialBeside::~CompileTrialBeside() {
  if (!outcome_.valid()) return;
  try {
    (void)Finish();
  } catch (const std::exception&) {
    // Whatever the copy met, the operation's own outcome is what the operator is told.
  }
}

CompileTrialBeside::Outcome CompileTrialBeside::Finish() {
  // The copy's calls look for a stop about once a second, as the operation's do.
  while (outcome_.wait_for(std::chrono::milliseconds(250)) != std::future_status::ready)
    if (stopFrom_->StopRequested()) wait_->RequestStop();
  return outcome_.get();
}

}  // namespace zelvano::operations
