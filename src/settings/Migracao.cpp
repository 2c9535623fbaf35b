/*
 * Puts the INI functions behind calls that do not let their std::exception failures out. Each
 * operation joins FPasta and a file name, calls the matching ini function and, when that throws,
 * shows one prefixed message through FMsg and carries on with empty results. A missing key and a
 * failed read thus look the same in the result; only the warning object tells them apart. Each
 * call works on the file afresh and leaves the Host, Porta and other properties alone.
 */
#include "settings/Migracao.h"

#include <exception>

#include "settings/IniFile.h"

namespace zelvano::settings {
namespace {
constexpr const char* kMigracaoIni = "migracao.ini";
constexpr const char* kConfigIni = "config.ini";
constexpr const char* kReadPrefix = "Erro na função [ConfigINI]:  ";
constexpr const char* kWritePrefix = "Erro na função [GravaINI]:  ";
}  // namespace

TMigracao::TMigracao(std::unique_ptr<Aviso> warning, std::string folder)
    : FMsg(std::move(warning)), FPasta(std::move(folder)) {}

std::string TMigracao::ConfigIni(const std::string& section, const std::string& key) {
  return Read(kMigracaoIni, section, key);
}

std::vector<std::string> TMigracao::ConfigIni(const std::string& section,
                                              const std::vector<std::string>& keys) {
  try {
    return ini::ReadStrings(FPasta + kMigracaoIni, section, keys);
  } catch (const std::exception& error) {
    FMsg->MsgWarning(kReadPrefix + std::string(error.what()));
    // Keeps one entry per key even after a failure, because callers index the result by key
    // position without checking its size.
    return std::vector<std::string>(keys.size());
  }
}

std::string TMigracao::ConfigLocal(const std::string& section, const std::string& key) {
  return Read(kConfigIni, section, key);
}

std::string TMigracao::GravaIni(const std::string& section, const std::string& key,
                                const std::string& value) {
  try {
    ini::WriteString(FPasta + kMigracaoIni, section, key, value);
  } catch (const std::exception& error) {
    FMsg->MsgWarning(kWritePrefix + std::string(error.what()));
  }
  return {};
}

std::string TMigracao::Read(const char* fileName, const std::string& section, const std::string& key) {
  try {
    return ini::ReadString(FPasta + fileName, section, key);
  } catch (const std::exception& error) {
    FMsg->MsgWarning(kReadPrefix + std::string(error.what()));
    return {};
  }
}

}  // namespace zelvano::settings
