/*
 * Links the five named settings to their keys in migracao.ini and to the properties of TMigracao.
 * Reading fills the properties and also returns a copy; storing fills the properties first and
 * then writes the keys from them. Read failures arrive here as empty strings, since TMigracao has
 * already shown the warning.
 */
#include "settings/MigracaoSettings.h"

#include <vector>

#include "platform/Files.h"
#include "text/Text.h"

namespace zelvano::settings {

std::string* MigracaoSettings::Find(std::string_view key) {
  // Must stay in the order of kMigracaoKeys: the index of the matching key picks the field, so
  // "porta" matches index 1 and yields &Porta.
  std::string* const fields[] = {&Host, &Porta, &DataBase, &Localbackup, &NomeBackup};
  for (std::size_t i = 0; i < kMigracaoKeys.size(); ++i) {
    if (text::EqualsIgnoringAsciiCase(key, kMigracaoKeys[i])) return fields[i];
  }
  return nullptr;
}

bool HeldInUpperCase(std::string_view key) {
  return text::EqualsIgnoringAsciiCase(key, "HOST") || text::EqualsIgnoringAsciiCase(key, "PORTA") ||
         platform::FileNamesIgnoreCase();
}

MigracaoSettings ReadMigracaoSettings(TMigracao& migra) {
  const auto values =
      migra.ConfigIni(kMigracaoSection, std::vector<std::string>(kMigracaoKeys.begin(), kMigracaoKeys.end()));
  // Positional twice over: values follow kMigracaoKeys, and the braces fill the members in their
  // declaration order.
  const MigracaoSettings settings{values[0], values[1], values[2], values[3], values[4]};
  migra.SetHost(settings.Host);
  migra.SetPorta(settings.Porta);
  migra.SetDataBase(settings.DataBase);
  migra.SetLocalbackup(settings.Localbackup);
  migra.SetNomeBackup(settings.NomeBackup);
  return settings;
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
  // Each call loads and stores the whole file by itself, so a failure on one key does not stop the
  // later ones, and some keys may be new while others keep their old value.
  migra.GravaIni(kMigracaoSection, "HOST", migra.Host());
  migra.GravaIni(kMigracaoSection, "PORTA", migra.Porta());
  migra.GravaIni(kMigracaoSection, "DATABASE", migra.DataBase());
  migra.GravaIni(kMigracaoSection, "LOCALBACKUP", migra.Localbackup());
  migra.GravaIni(kMigracaoSection, "NOMEBACKUP", migra.NomeBackup());
}

}  // namespace zelvano::settings
