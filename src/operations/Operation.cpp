/*
 * Maps each operation to its fixed caption, a literal that callers need not free.
 */
#include "operations/Operation.h"

namespace zelvano::operations {

const char* Caption(Operation operation) {
  switch (operation) {
    case Operation::Configuracao:
      return "CONFIGURAÇÃO";
    case Operation::Backup:
      return "BACKUP";
    case Operation::Instalar:
      return "INSTALAR";
    case Operation::Restore:
      return "RESTORE";
    case Operation::Verificar:
      return "VERIFICAR";
    case Operation::Atualizar:
      return "ATUALIZAR";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace zelvano::operations
