/*
 * Sends each line to the front end and then to the log file, and frames an operation with a start
 * line and an outcome line. Run resets the per-run flags, AppendLine and MarkComplete set them
 * while the operation works, and the closing step reads them to choose the outcome and decide on a
 * warning.
 */
#include "operations/log/LoggingConsole.h"

#include <exception>

namespace zelvano::operations {

std::string ErrorBoxText(const std::string& message) {
  // In UTF-8 the last byte of any character other than ASCII is above 127.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
  return message;
}

void LoggingConsole::Run(const std::string& name, const std::function<void()>& operation) {
  completed_ = false;
  writeFailed_ = false;
  Record("Início da operação " + name);
  const auto finish = [&](const std::string& outcome) {
    Record("Fim da operação " + name + ": " + outcome);
    log_.Close();
    // Said once, until the file can be written again.
    if (writeFailed_ && !failureSaid_) {
      // Goes straight to the front end because the log file is what failed; logFailure_ still
      // holds the reason after Close has cleared the log's own copy.
      frontEnd_.AppendLine("Aviso: não foi possível gravar o registro da migração em " + log_.Path() + " (" +
                           logFailure_ + "); as operações continuam sem ele.");
    }
    // With runs that fail, fail, write and fail, the warning appears after the first and the
    // fourth.
    failureSaid_ = writeFailed_;
  };
  try {
    operation();
  } catch (const std::exception& error) {
    finish("erro: " + ErrorBoxText(error.what()));
    throw;
  } catch (...) {
    finish("erro: " + ErrorBoxText("Erro desconhecido"));
    throw;
  }
  finish(completed_ ? "concluída" : "terminou sem concluir");
}

void LoggingConsole::AppendLine(const std::string& line) {
  frontEnd_.AppendLine(line);
  Record(line);
}

void LoggingConsole::MarkComplete(Operation operation) {
  frontEnd_.MarkComplete(operation);
  completed_ = true;
}

void LoggingConsole::Record(const std::string& line) {
  if (log_.Write(line)) return;
  if (!writeFailed_) logFailure_ = log_.Failure();
  writeFailed_ = true;
}

}  // namespace zelvano::operations
