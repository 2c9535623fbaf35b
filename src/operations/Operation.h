#pragma once
// The operations the operator starts, named by their captions; each front end maps them to what
// starts them (the window to its buttons, the terminal to its commands).

namespace zelvano::operations {

enum class Operation { Configuracao, Backup, Instalar, Restore, Verificar, Atualizar };

// The caption of the button that starts `operation`, such as "BACKUP": also the name the log's
// start and end lines and the terminal's commands use.
const char* Caption(Operation operation);

}  // namespace zelvano::operations
