#pragma once
// What an operation needs of the window that runs it: the operations log, the progress bar,
// the completion colouring and the fixed pauses. The main window implements it; tests record it.

#include <cstdint>
#include <string>

namespace zelvano {

enum class Botao { Configuracao, Backup, Instalar, Restore, Verificar, Atualizar };

class Console {
 public:
  virtual ~Console() = default;
  // Adds `linha` (UTF-8) as the log's new last line; an empty text adds a blank line.
  virtual void AppendLine(const std::string& linha) = 0;
  virtual void ClearLog() = 0;
  virtual void SetProgressMaximum(std::int64_t maximo) = 0;
  virtual void SetProgressPosition(std::int64_t posicao) = 0;
  // Turns the button's caption green: the operation ran to its end.
  virtual void MarkComplete(Botao botao) = 0;
  // The fixed pauses of the operations; the window takes no input meanwhile.
  virtual void Pause(int milissegundos) = 0;
};

}  // namespace zelvano
