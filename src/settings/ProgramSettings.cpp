#include "settings/ProgramSettings.h"

#include "platform/Platform.h"
#include "settings/IniFile.h"

namespace zelvano {

ProgramSettings LerProgramSettings(const std::string& pasta) {
  const auto valores = ini::ReadStrings(pasta + "zelvano3.ini", "PROGRAMA",
                                        {"USUARIO", "SENHA", "URLDOWNLOAD", "CHAVEPUBLICA", "FBCLIENT3"});
  const auto ou = [](const std::string& valor, const std::string& padrao) {
    return valor.empty() ? padrao : valor;
  };
  ProgramSettings settings;
  settings.Usuario = ou(valores[0], "SYSDBA");
  settings.Senha = valores[1];
  settings.UrlDownload = ou(valores[2], "http://download.zelvano.invalid/programas");
  settings.ChavePublica = valores[3];
  settings.FbClient3 = ou(valores[4], platform::DefaultFbClient3());
  return settings;
}

}  // namespace zelvano
