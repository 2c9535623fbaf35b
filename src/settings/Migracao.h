#pragma once
// The settings object: the five migration settings and the Firebird bitness, and the three
// operations that read or write one key of an INI file beside the executable.

#include <memory>
#include <string>
#include <vector>

#include "settings/Aviso.h"

namespace zelvano::settings {

class TMigracao {
 public:
  // `folder` is the folder that holds migracao.ini and config.ini, with a trailing separator;
  // the program passes platform::ExePath().
  TMigracao(std::unique_ptr<Aviso> warning, std::string folder);

  // Value of `key` in section `section` of migracao.ini; empty when missing or on failure.
  std::string ConfigIni(const std::string& section, const std::string& key);
  // The values of several keys of one section, from one reading: a file that cannot be read
  // shows one box, not one per key.
  std::vector<std::string> ConfigIni(const std::string& section, const std::vector<std::string>& keys);
  // The same as ConfigIni(section, key), from config.ini.
  std::string ConfigLocal(const std::string& section, const std::string& key);
  // Stores `value` under (`section`, `key`) of migracao.ini. Always returns the empty string.
  std::string GravaIni(const std::string& section, const std::string& key, const std::string& value);

  const std::string& Host() const { return FHost; }
  const std::string& DataBase() const { return FDataBase; }
  const std::string& Localbackup() const { return FLocalbackup; }
  const std::string& NomeBackup() const { return FNomeBackup; }
  int VersaoFb() const { return FVersaoFb; }
  const std::string& Porta() const { return FPorta; }

  void SetHost(const std::string& value) { FHost = value; }
  void SetDataBase(const std::string& value) { FDataBase = value; }
  void SetLocalbackup(const std::string& value) { FLocalbackup = value; }
  void SetNomeBackup(const std::string& value) { FNomeBackup = value; }
  void SetVersaoFb(int value) { FVersaoFb = value; }
  void SetPorta(const std::string& value) { FPorta = value; }

  // The warning box through which the object reports its failures; the object owns it.
  Aviso& msg() { return *FMsg; }

 private:
  std::string Read(const char* fileName, const std::string& section, const std::string& key);

  std::unique_ptr<Aviso> FMsg;
  std::string FPasta;
  std::string FNomeBackup;
  std::string FLocalbackup;
  std::string FDataBase;
  std::string FHost;
  int FVersaoFb = 0;
  std::string FPorta;
};

}  // namespace zelvano::settings
