#pragma once
// The program's own settings, in zelvano3.ini beside the executable, section "PROGRAMA".
// The program only reads this file; no value of it is ever logged or shown.

#include <string>

namespace zelvano::settings {

struct ProgramSettings {
  std::string user;             // "USUARIO": Firebird administrator (default "SYSDBA")
  std::string password;         // "SENHA": its password (no default in the code)
  std::string downloadUrl;      // "URLDOWNLOAD": the maker's download folder
  std::string publicKey;        // "CHAVEPUBLICA": minisign public key of the maker
  std::string firebird3Client;  // "FBCLIENT3": the Firebird 3.0 client library to copy beside us
                                // (default: where the platform's Firebird 3.0 installation keeps it)
};

// Reads `folder` + "zelvano3.ini", filling in the defaults for missing keys.
ProgramSettings ReadProgramSettings(const std::string& folder);

}  // namespace zelvano::settings
