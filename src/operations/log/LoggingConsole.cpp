#include "operations/log/LoggingConsole.h"

#include <exception>

namespace zelvano {

std::string ErrorBoxText(const std::string& message) {
  // In UTF-8 the last byte of any character other than ASCII is above 127.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
  return message;
}

void LoggingConsole::Run(const std::string& name, const std::function<void()>& operation) {
  concluida_ = false;
  falhou_ = false;
  Record("Início da operação " + name);
  const auto termina = [&](const std::string& como) {
    Record("Fim da operação " + name + ": " + como);
    log_.Close();
    // Said once, until the file can be written again.
    if (falhou_ && !avisado_) {
      frontEnd_.AppendLine("Aviso: não foi possível gravar o registro da migração em " + log_.Path() + " (" +
                           logFailure_ + "); as operações continuam sem ele.");
    }
    avisado_ = falhou_;
  };
  try {
    operation();
  } catch (const std::exception& error) {
    termina("erro: " + ErrorBoxText(error.what()));
    throw;
  } catch (...) {
    termina("erro: " + ErrorBoxText("Erro desconhecido"));
    throw;
  }
  termina(concluida_ ? "concluída" : "terminou sem concluir");
}

void LoggingConsole::AppendLine(const std::string& line) {
  frontEnd_.AppendLine(line);
  Record(line);
}

void LoggingConsole::MarkComplete(Operation operation) {
  frontEnd_.MarkComplete(operation);
  concluida_ = true;
}

void LoggingConsole::Record(const std::string& line) {
  if (log_.Write(line)) return;
  if (!falhou_) logFailure_ = log_.Failure();
  falhou_ = true;
}

}  // namespace zelvano
