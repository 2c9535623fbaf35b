#pragma once
// migracao.log: every line the operations log receives, appended with date and time, so that
// what was done outlives the window. The administrator's password never reaches the file.

#include <fstream>
#include <string>

namespace zelvano {

class MigrationLog {
 public:
  // `pasta`: the program's folder, with a trailing separator. `senha`: masked in every line.
  MigrationLog(const std::string& pasta, std::string senha);

  const std::string& Caminho() const { return caminho_; }

  // Appends `linha` (UTF-8), each of its lines stamped with the local date and time. The file
  // is created when missing and kept open until Fecha(). Returns false when it could not be
  // written; after a failure it is not tried again until Fecha().
  bool Escreve(const std::string& linha);
  void Fecha();

  // Why the last write failed (empty when it did not).
  const std::string& Falha() const { return falha_; }

 private:
  std::string Mascara(std::string linha) const;

  std::string caminho_;
  std::string senha_;
  std::ofstream arquivo_;
  std::string falha_;
};

}  // namespace zelvano
