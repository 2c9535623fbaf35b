/*
 * Turns what was found after a restore into Portuguese lines for the operator. MissingUserWarnings
 * and UdfWarnings return one warning per problem, and OldClientLoginWarning a single text that is
 * empty when the login works. RestoreSummary::Lines then lays out the gathered results as a
 * closing block. UdfWarnings also records its refusals by function name in the caller's map.
 */
#include "operations/RestoreWarnings.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "firebird/ReadOnlyQuery.h"
#include "operations/Recompile.h"

namespace zelvano {

// Offers the server nothing but the legacy login. Wire encryption is off because Legacy_Auth
// yields no session key to encrypt with.
const char* const kOldClientConfig = "AuthClient = Legacy_Auth\nWireCrypt = Disabled";

// Names are compared exactly, case included, and warnings keep the order of `recorded`. With A and
// B recorded and only B present, one warning comes back, for A. The '…' in the suggested command
// stands for a password the operator chooses.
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

// Tries each external function by having a call to it compiled; an empty refusal means the server
// accepted it. Entries already in `refused` stay, except one under the same name, which is
// replaced.
std::vector<std::string> UdfWarnings(firebird::DatabaseAttachment& attachment,
                                     std::map<std::string, std::string>& refused) {
  std::vector<std::string> warnings;
  // The arguments a call passes: those after the return value, less the one that carries it when
  // the function returns a parameter.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select f.rdb$function_name, f.rdb$module_name, (select count(*) from rdb$function_arguments a "
           "where a.rdb$function_name = f.rdb$function_name and a.rdb$argument_position > 0) - "
           "iif(coalesce(f.rdb$return_argument, 0) > 0, 1, 0) from rdb$functions f where "
           "f.rdb$module_name is not null and coalesce(f.rdb$system_flag, 0) = 0 order by 1")) {
    const std::string name = firebird::CellText(row[0]);
    std::string call = "select " + Quoted(name) + "(";
    // Three argument positions above 0 with return argument 3 give a count of 2, so the call is
    // built with "null, null"; a count of 0 leaves the parentheses empty.
    for (std::int64_t i = 0; i < firebird::CellInteger(row[2]); ++i) call += i ? ", null" : "null";
    std::string refusal = firebird::CompileRefusal(attachment, call + ") from rdb$database");
    if (refusal.empty()) continue;
    // The refusal is flattened first, so that the map and the warning both hold it on one line.
    std::replace(refusal.begin(), refusal.end(), '\n', ' ');
    refused[name] = refusal;
    warnings.push_back("UDF " + name + ": o novo servidor não usa a biblioteca " +
                       firebird::CellText(row[1]) + " (" + refusal +
                       "); ponha-a na pasta UDF do servidor e permita-a em UdfAccess no firebird.conf");
  }
  return warnings;
}

// Only whether the attachment throws matters; its result is not kept. Any standard exception
// becomes the warning, with its own text in parentheses.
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
  // Refused objects share one line, whatever their number, after the individual warnings.
  if (!refused.empty()) {
    std::string names;
    for (const auto& each : refused) names += (names.empty() ? "" : ", ") + each;
    lines.push_back("O banco de dados foi restaurado com todos os registros, mas o novo servidor recusa " +
                    std::to_string(refused.size()) + " objeto(s) (" + names +
                    "): o sistema que os usa não funcionará até que se corrija o que os avisos dizem");
  }
  // Counts the warnings alone: two warnings and three refused objects end in "2 aviso(s)".
  lines.push_back(warnings.empty() ? "Nenhum aviso" : std::to_string(warnings.size()) + " aviso(s)");
  return lines;
}

}  // namespace zelvano
