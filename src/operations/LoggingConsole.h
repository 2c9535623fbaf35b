#pragma once
// The console the operations talk to when the operator starts them: every call goes on to the
// front end's console, and every line also into migracao.log, between a line that names the
// operation at its start and one that tells how it ended.

#include <functional>
#include <string>

#include "operations/Console.h"
#include "operations/MigrationLog.h"

namespace zelvano {

// The text the error box shows for an exception's message: the message, with a full stop
// appended when the code of its last character is above that of the full stop (46).
std::string ErrorBoxText(const std::string& mensagem);

class LoggingConsole : public Console {
 public:
  LoggingConsole(Console& frente, MigrationLog& log) : frente_(frente), log_(log) {}

  // Runs one operation started by the operator (`nome`: its button's caption). An exception
  // is logged with the error box's text and goes on to the caller. A log file that cannot be
  // written never stops the operation: the front end's log says so once, at its end.
  void Run(const std::string& nome, const std::function<void()>& operacao);

  void AppendLine(const std::string& linha) override;
  void ClearLog() override { frente_.ClearLog(); }
  void SetProgressMaximum(std::int64_t maximo) override { frente_.SetProgressMaximum(maximo); }
  void SetProgressPosition(std::int64_t posicao) override { frente_.SetProgressPosition(posicao); }
  ProgressBarState ProgressState() const override { return frente_.ProgressState(); }
  void MarkComplete(Operation operation) override;
  void Pause(int milissegundos) override { frente_.Pause(milissegundos); }
  bool Ask(const std::string& pergunta) override { return frente_.Ask(pergunta); }

 private:
  void Registra(const std::string& linha);

  Console& frente_;
  MigrationLog& log_;
  bool concluida_ = false;
  bool falhou_ = false;
  bool avisado_ = false;
  std::string falhaDoLog_;
};

}  // namespace zelvano
