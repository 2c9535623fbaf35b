#pragma once
// Some servers end a failed backup or restore without an error status and leave the failure
// only in the verbose output (2.5 before 2.5.3; 3.0 in a race; a restore whose indices could
// not be activated before 3.0.11; a restore from a cut or damaged backup, which skips what it
// cannot read and goes on). This reads the output for the lines that say so.

#include <string>
#include <vector>

namespace zelvano::firebird {

class ServiceOutputCheck {
 public:
  // `failureMarks`: texts whose presence in a line means the action did not complete.
  explicit ServiceOutputCheck(std::vector<std::string> failureMarks);

  static ServiceOutputCheck ForBackup();
  static ServiceOutputCheck ForRestore();

  void Note(const std::string& line);
  bool Failed() const { return failed_; }
  // The error lines and the lines that say the action failed, in the order they came.
  std::string Report() const;

 private:
  std::vector<std::string> failureMarks_;
  std::vector<std::string> errorLines_;
  bool failed_ = false;
};

}  // namespace zelvano::firebird
