#include "settings/Migracao.h"

#include <exception>

#include "settings/IniFile.h"

namespace zelvano {
namespace {
constexpr const char* kMigracaoIni = "migracao.ini";
constexpr const char* kConfigIni = "config.ini";
constexpr const char* kPrefixoLeitura = "Erro na função [ConfigINI]:  ";
constexpr const char* kPrefixoGravacao = "Erro na função [GravaINI]:  ";
}  // namespace

TMigracao::TMigracao(std::unique_ptr<Aviso> aviso, std::string pasta)
    : FMsg(std::move(aviso)), FPasta(std::move(pasta)) {}

std::string TMigracao::ConfigIni(const std::string& nome, const std::string& campo) {
  return Ler(kMigracaoIni, nome, campo);
}

std::vector<std::string> TMigracao::ConfigIni(const std::string& nome,
                                              const std::vector<std::string>& campos) {
  try {
    return ini::ReadStrings(FPasta + kMigracaoIni, nome, campos);
  } catch (const std::exception& erro) {
    FMsg->MsgWarning(kPrefixoLeitura + std::string(erro.what()));
    return std::vector<std::string>(campos.size());
  }
}

std::string TMigracao::ConfigLocal(const std::string& nome, const std::string& campo) {
  return Ler(kConfigIni, nome, campo);
}

std::string TMigracao::GravaIni(const std::string& nome, const std::string& campo,
                                const std::string& parametro) {
  try {
    ini::WriteString(FPasta + kMigracaoIni, nome, campo, parametro);
  } catch (const std::exception& erro) {
    FMsg->MsgWarning(kPrefixoGravacao + std::string(erro.what()));
  }
  return {};
}

std::string TMigracao::Ler(const char* arquivo, const std::string& nome, const std::string& campo) {
  try {
    return ini::ReadString(FPasta + arquivo, nome, campo);
  } catch (const std::exception& erro) {
    FMsg->MsgWarning(kPrefixoLeitura + std::string(erro.what()));
    return {};
  }
}

}  // namespace zelvano
