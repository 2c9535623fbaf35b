#include "operations/RestoreWarnings.h"

#include <algorithm>
#include <exception>

namespace zelvano {

const char* const kOldClientConfig = "AuthClient = Legacy_Auth\nWireCrypt = Disabled";

std::vector<std::string> MissingUserWarnings(const std::vector<std::string>& recorded,
                                             const std::vector<std::string>& present) {
  std::vector<std::string> warnings;
  for (const auto& user : recorded) {
    if (std::find(present.begin(), present.end(), user) != present.end()) continue;
    warnings.push_back("Usuário " + user +
                       " do servidor antigo não existe no novo servidor; crie-o com: CREATE USER " + user +
                       " PASSWORD '…'");
  }
  return warnings;
}

std::string OldClientLoginWarning(firebird::FirebirdService& service) {
  try {
    service.AttachDatabase(kOldClientConfig);
    return {};
  } catch (const std::exception& refusal) {
    return "Um cliente Firebird 2.x não entra no novo servidor como " + service.UserName + " (" +
           refusal.what() +
           "). No firebird.conf do novo servidor: AuthServer = Srp, Legacy_Auth; UserManager = Srp, "
           "Legacy_UserManager; WireCrypt = Enabled; e o usuário " +
           service.UserName + " deve existir também para o Legacy_UserManager (CREATE USER " +
           service.UserName + " PASSWORD '…' USING PLUGIN Legacy_UserManager)";
  }
}

std::vector<std::string> RestoreSummary::Lines() const {
  std::vector<std::string> lines = {"............Resumo das verificações do RESTORE.................."};
  for (const auto& check : passed) lines.push_back("Conferido: " + check);
  for (const auto& check : unchecked) lines.push_back("Não conferido: " + check);
  for (const auto& warning : warnings) lines.push_back("Aviso: " + warning);
  lines.push_back(warnings.empty() ? "Nenhum aviso" : std::to_string(warnings.size()) + " aviso(s)");
  return lines;
}

}  // namespace zelvano
