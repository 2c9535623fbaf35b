/*
 * Run frames an operation with its start and end lines, while AppendLine and MarkComplete, called
 * from inside it, feed the log and the flags that decide the end line. Failed writes are only
 * remembered by Registra, so they never interrupt the operation.
 */
#include "operations/LoggingConsole.h"

#include <exception>

namespace zelvano {

std::string ErrorBoxText(const std::string& mensagem) {
  // In UTF-8 the last byte of any character other than ASCII is above 127.
  if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.') return mensagem + '.';
  return mensagem;
}

void LoggingConsole::Run(const std::string& nome, const std::function<void()>& operacao) {
  concluida_ = false;
  falhou_ = false;
  Registra("Início da operação " + nome);
  const auto termina = [&](const std::string& como) {
    Registra("Fim da operação " + nome + ": " + como);
    log_.Fecha();
    // Said once, until the file can be written again.
    if (falhou_ && !avisado_) {
      // Goes straight to the front end: AppendLine would write to the log just closed.
      frente_.AppendLine("Aviso: não foi possível gravar o registro da migração em " + log_.Caminho() + " (" +
                         falhaDoLog_ + "); as operações continuam sem ele.");
    }
    avisado_ = falhou_;
  };
  try {
    operacao();
  } catch (const std::exception& erro) {
    termina("erro: " + ErrorBoxText(erro.what()));
    throw;
  } catch (...) {
    termina("erro: " + ErrorBoxText("Erro desconhecido"));
    throw;
  }
  termina(concluida_ ? "concluída" : "terminou sem concluir");
}

void LoggingConsole::AppendLine(const std::string& linha) {
  frente_.AppendLine(linha);
  Registra(linha);
}

void LoggingConsole::MarkComplete(Operation operation) {
  frente_.MarkComplete(operation);
  concluida_ = true;
}

void LoggingConsole::Registra(const std::string& linha) {
  if (log_.Escreve(linha)) return;
  // Keeps the first reason of the run.
  if (!falhou_) falhaDoLog_ = log_.Falha();
  falhou_ = true;
}

}  // namespace zelvano
