#pragma once
// The five settings of section MIGRACAO as the configuration dialog edits them, and what its two
// buttons do with them, so that every front end stores them the same way.

#include <array>
#include <string>
#include <string_view>

#include "settings/Migracao.h"

namespace zelvano::settings {

struct MigracaoSettings {
  std::string Host;
  std::string Porta;
  std::string DataBase;
  std::string Localbackup;
  std::string NomeBackup;

  // The value of `key` (one of kMigracaoKeys, matched without regard to case); nullptr for
  // any other key.
  std::string* Find(std::string_view key);
};

inline constexpr const char* kMigracaoSection = "MIGRACAO";
// The keys in the order in which "Gravar" writes them.
inline constexpr std::array<const char*, 5> kMigracaoKeys = {"HOST", "PORTA", "DATABASE", "LOCALBACKUP",
                                                             "NOMEBACKUP"};

// Whether the value of `key` is held in upper case: always for HOST and PORTA; for the three
// paths only where file names ignore case, since elsewhere it would name another file.
bool HeldInUpperCase(std::string_view key);

// "CarregaVariaveis": the five settings read afresh from migracao.ini in one reading (a file that
// cannot be read shows one warning, not five), kept in the properties of `migra` and returned as
// one value, which an operation then receives instead of reading `migra` from its own thread.
MigracaoSettings ReadMigracaoSettings(TMigracao& migra);

// "Carrega Config Local": the values for a server on this machine, with the database path of
// config.ini. Stores nothing.
MigracaoSettings LocalServerSettings(TMigracao& migra);

// "Gravar": copies the values into the properties of `migra`, then writes the five keys in
// order. A failing write is reported by the store's own warning, key by key.
void StoreSettings(TMigracao& migra, const MigracaoSettings& settings);

}  // namespace zelvano::settings
