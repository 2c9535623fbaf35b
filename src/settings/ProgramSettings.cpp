/*
 * Reads one section in a single pass and puts defaults in place of empty values, so a key present
 * without a value counts as missing. Nothing here catches the std::runtime_error of an existing
 * file that cannot be read.
 */
#include "settings/ProgramSettings.h"

#include "platform/Libraries.h"
#include "settings/IniFile.h"

namespace zelvano::settings {

ProgramSettings ReadProgramSettings(const std::string& folder) {
  // The indexes used below follow the order of this key list.
  const auto values = ini::ReadStrings(folder + "zelvano3.ini", "PROGRAMA",
                                       {"USUARIO", "SENHA", "URLDOWNLOAD", "CHAVEPUBLICA", "FBCLIENT3"});
  const auto orDefault = [](const std::string& value, const std::string& fallback) {
    return value.empty() ? fallback : value;
  };
  ProgramSettings settings;
  settings.user = orDefault(values[0], "SYSDBA");
  settings.password = values[1];
  settings.downloadUrl = orDefault(values[2], "http://download.zelvano.invalid/programas");
  settings.publicKey = values[3];
  settings.firebird3Client = orDefault(values[4], platform::DefaultFbClient3());
  return settings;
}

}  // namespace zelvano::settings
