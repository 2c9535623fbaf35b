#include "settings/ProgramSettings.h"

#include "platform/Platform.h"
#include "settings/IniFile.h"

namespace zelvano {

ProgramSettings LerProgramSettings(const std::string& pasta) {
  const std::string arquivo = pasta + "zelvano3.ini";
  const auto ler = [&](const char* chave, const std::string& padrao) {
    std::string valor = ini::ReadString(arquivo, "PROGRAMA", chave);
    return valor.empty() ? padrao : valor;
  };
  ProgramSettings settings;
  settings.Usuario = ler("USUARIO", "SYSDBA");
  settings.Senha = ler("SENHA", "");
  settings.UrlDownload = ler("URLDOWNLOAD", "http://download.zelvano.invalid/programas");
  settings.ChavePublica = ler("CHAVEPUBLICA", "");
  settings.FbClient3 = ler("FBCLIENT3", platform::DefaultFbClient3());
  return settings;
}

}  // namespace zelvano
