#pragma once
// The console the operations talk to when the operator starts them: every call goes on to the
// front end's console, and every line also into migracao.log, between a line that names the
// operation at its start and one that tells how it ended.

#include <functional>
#include <string>

#include "operations/Console.h"
#include "operations/log/MigrationLog.h"

namespace zelvano::operations {

// The text the error box shows for an exception's message: the message, with a full stop
// appended when the code of its last character is above that of the full stop (46).
std::string ErrorBoxText(const std::string& message);

class LoggingConsole : public Console {
 public:
  LoggingConsole(Console& frontEnd, MigrationLog& log) : frontEnd_(frontEnd), log_(log) {}

  // Runs one operation started by the operator (`name`: its button's caption). An exception
  // is logged with the error box's text and goes on to the caller. A log file that cannot be
  // written never stops the operation: the front end's log says so once, at its end.
  void Run(const std::string& name, const std::function<void()>& operation);

  void AppendLine(const std::string& line) override;
  void ClearLog() override { frontEnd_.ClearLog(); }
  void SetProgressMaximum(std::int64_t maximum) override { frontEnd_.SetProgressMaximum(maximum); }
  void SetProgressPosition(std::int64_t position) override { frontEnd_.SetProgressPosition(position); }
  ProgressBarState ProgressState() const override { return frontEnd_.ProgressState(); }
  void MarkComplete(Operation operation) override;
  void Pause(int milliseconds) override { frontEnd_.Pause(milliseconds); }
  bool Ask(const std::string& question) override { return frontEnd_.Ask(question); }

 private:
  void Record(const std::string& line);

  Console& frontEnd_;
  MigrationLog& log_;
  bool completed_ = false;
  bool writeFailed_ = false;
  bool failureSaid_ = false;
  std::string logFailure_;
};

}  // namespace zelvano::operations
