/*
 * Scans a service action's text output for signs that it failed. ForBackup and ForRestore choose
 * the marks, Note is fed each output line, and Failed and Report are meaningful once the last line
 * has gone in, since a mark can turn up anywhere.
 */
#include "firebird/ServiceOutputCheck.h"

namespace zelvano::firebird {

namespace {
constexpr const char* kNotCompleted = "Exiting before completion due to errors";
}

ServiceOutputCheck::ServiceOutputCheck(std::vector<std::string> failureMarks)
    : failureMarks_(std::move(failureMarks)) {}

ServiceOutputCheck ServiceOutputCheck::ForBackup() { return ServiceOutputCheck({kNotCompleted}); }

ServiceOutputCheck ServiceOutputCheck::ForRestore() {
  return ServiceOutputCheck({kNotCompleted,
                             "Database is not online due to failure to activate one or more indices",
                             "cannot commit index", "failed to activate",
                             // A cut backup: the restore asks for the next volume.
                             "Done with volume", "Backup incomplete", "Unexpected end of file",
                             // A damaged backup: the restore skips what it cannot read and goes on.
                             "invalid decompression length", "do not recognize", "don't recognize",
                             "expected backup description record"});
}

void ServiceOutputCheck::Note(const std::string& line) {
  bool marked = false;
  // Plain case-sensitive substring search, so a mark matches with any text around it.
  for (const auto& mark : failureMarks_) marked = marked || line.find(mark) != std::string::npos;
  // Once set, the flag stays set, whatever later lines say.
  failed_ = failed_ || marked;
  // An "ERROR:" line without a mark is kept for Report but leaves Failed() false.
  if (marked || line.find("ERROR:") != std::string::npos) errorLines_.push_back(line);
}

std::string ServiceOutputCheck::Report() const {
  std::string report;
  for (const auto& line : errorLines_) report += (report.empty() ? "" : "\n") + line;
  return report;
}

}  // namespace zelvano::firebird
