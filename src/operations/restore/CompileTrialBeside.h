#pragma once
// The compile trial of the backup's sources (CompileTrial.h) on a restore of its metadata alone,
// beside the database, run on a thread of its own while the restore service loads the rows:
// compiling a source reads no row, so its trial need not wait for them, and the service leaves
// the second processor idle. The copy has its own client library loader and waits, so nothing it
// uses is the operation's; it is removed before its outcome is given.

#include <future>
#include <memory>
#include <optional>
#include <string>

#include "firebird/FirebirdService.h"
#include "operations/checks/CompileTrial.h"

namespace zelvano::operations {

class CompileTrialBeside {
 public:
  struct Outcome {
    std::optional<CompileTrial> trial;  // none when the copy was not made or not read
    std::string failure;                // then why
    std::string leftOver;               // not empty: the copy could not be removed, and why
  };

  // Starts at once: `copy` is the database to make, on the route, with the credentials and from
  // the backup file of `restore`, by the client library found from `programFolder`.
  CompileTrialBeside(const firebird::RestoreService& restore, std::string copy, std::string programFolder);
  // Waits as Finish does, the outcome untold.
  ~CompileTrialBeside();
  CompileTrialBeside(const CompileTrialBeside&) = delete;
  CompileTrialBeside& operator=(const CompileTrialBeside&) = delete;

  const std::string& Copy() const { return copy_; }
  // Waits for the trial and the removal of the copy; a stop the restore's wait gets meanwhile is
  // the copy's too, so that its wait on a silent server gives way as the operation's does. Once only.
  Outcome Finish();

 private:
  std::string copy_;
  std::shared_ptr<firebird::ServerWait> wait_;
  std::shared_ptr<const firebird::ServerWait> stopFrom_;
  std::future<Outcome> outcome_;
};

}  // namespace zelvano::operations
