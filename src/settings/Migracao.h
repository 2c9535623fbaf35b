#pragma once
// The settings object: the five migration settings and the Firebird bitness, and the three
// operations that read or write one key of an INI file beside the executable.

#include <memory>
#include <string>
#include <vector>

#include "settings/Aviso.h"

namespace zelvano {

class TMigracao {
 public:
  // `pasta` is the folder that holds migracao.ini and config.ini, with a trailing separator;
  // the program passes platform::ExePath().
  TMigracao(std::unique_ptr<Aviso> aviso, std::string pasta);

  // Value of `campo` in section `nome` of migracao.ini; empty when missing or on failure.
  std::string ConfigIni(const std::string& nome, const std::string& campo);
  // The values of several keys of one section, from one reading: a file that cannot be read
  // shows one box, not one per key.
  std::vector<std::string> ConfigIni(const std::string& nome, const std::vector<std::string>& campos);
  // The same as ConfigIni(nome, campo), from config.ini.
  std::string ConfigLocal(const std::string& nome, const std::string& campo);
  // Stores `parametro` under (`nome`, `campo`) of migracao.ini. Always returns the empty string.
  std::string GravaIni(const std::string& nome, const std::string& campo, const std::string& parametro);

  const std::string& Host() const { return FHost; }
  const std::string& DataBase() const { return FDataBase; }
  const std::string& Localbackup() const { return FLocalbackup; }
  const std::string& NomeBackup() const { return FNomeBackup; }
  int VersaoFb() const { return FVersaoFb; }
  const std::string& Porta() const { return FPorta; }

  void SetHost(const std::string& valor) { FHost = valor; }
  void SetDataBase(const std::string& valor) { FDataBase = valor; }
  void SetLocalbackup(const std::string& valor) { FLocalbackup = valor; }
  void SetNomeBackup(const std::string& valor) { FNomeBackup = valor; }
  void SetVersaoFb(int valor) { FVersaoFb = valor; }
  void SetPorta(const std::string& valor) { FPorta = valor; }

  // The warning box through which the object reports its failures; the object owns it.
  Aviso& msg() { return *FMsg; }

 private:
  std::string Ler(const char* arquivo, const std::string& nome, const std::string& campo);

  std::unique_ptr<Aviso> FMsg;
  std::string FPasta;
  std::string FNomeBackup;
  std::string FLocalbackup;
  std::string FDataBase;
  std::string FHost;
  int FVersaoFb = 0;
  std::string FPorta;
};

}  // namespace zelvano
