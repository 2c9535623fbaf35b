#include "settings/MigracaoSettings.h"

#include <algorithm>

#include "platform/Platform.h"

namespace zelvano {
namespace {

bool SameKey(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

std::string* MigracaoSettings::Find(std::string_view key) {
  std::string* const fields[] = {&Host, &Porta, &DataBase, &Localbackup, &NomeBackup};
  for (std::size_t i = 0; i < kMigracaoKeys.size(); ++i) {
    if (SameKey(key, kMigracaoKeys[i])) return fields[i];
  }
  return nullptr;
}

bool HeldInUpperCase(std::string_view key) {
  return SameKey(key, "HOST") || SameKey(key, "PORTA") || platform::FileNamesIgnoreCase();
}

MigracaoSettings LocalServerSettings(TMigracao& migra) {
  return {"localhost", "3050", migra.ConfigLocal("CONEXAO", "CAMINHO"), platform::DefaultLocalBackup(),
          "BDZARNEK.BKP"};
}

void StoreSettings(TMigracao& migra, const MigracaoSettings& settings) {
  migra.SetHost(settings.Host);
  migra.SetPorta(settings.Porta);
  migra.SetDataBase(settings.DataBase);
  migra.SetLocalbackup(settings.Localbackup);
  migra.SetNomeBackup(settings.NomeBackup);
  migra.GravaIni(kMigracaoSection, "HOST", migra.Host());
  migra.GravaIni(kMigracaoSection, "PORTA", migra.Porta());
  migra.GravaIni(kMigracaoSection, "DATABASE", migra.DataBase());
  migra.GravaIni(kMigracaoSection, "LOCALBACKUP", migra.Localbackup());
  migra.GravaIni(kMigracaoSection, "NOMEBACKUP", migra.NomeBackup());
}

}  // namespace zelvano
