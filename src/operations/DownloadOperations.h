#pragma once
// INSTALAR, VERIFICAR and ATUALIZAR: download a program, verify it, start it.

#include "operations/Console.h"
#include "settings/Migracao.h"
#include "settings/ProgramSettings.h"

namespace zelvano {

class DownloadOperations {
 public:
  DownloadOperations(Console& console, ProgramSettings programa, std::string pastaPrograma);

  void Instalar(TMigracao& migra);
  void Verificar();
  void Atualizar();

 private:
  Console& console_;
  ProgramSettings programa_;
  std::string pastaPrograma_;
};

}  // namespace zelvano
