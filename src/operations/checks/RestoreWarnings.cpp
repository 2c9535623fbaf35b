/*
 * Builds the Portuguese texts that tell the operator what needs attention after a restore, and the
 * closing block that gathers them. Missing users are found by comparing two lists, external
 * functions by compiling a call to each, and the old client's login by attaching with that
 * client's settings. Each check returns its text instead of throwing on a refusal it expects;
 * RestoreSummary then only formats what its caller has put in its lists.
 */
#include "operations/checks/RestoreWarnings.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "firebird/ReadOnlyQuery.h"
#include "firebird/Refusal.h"
#include "firebird/SqlName.h"
#include "operations/StageLine.h"

namespace zelvano::operations {

const char* const kOldClientConfig = "AuthClient = Legacy_Auth\nWireCrypt = Disabled";
const char* const kOldClientServerConfig =
    "AuthServer = Srp, Legacy_Auth\nUserManager = Srp, Legacy_UserManager\nWireCrypt = Enabled";

namespace {

// The command is shown to the operator, not run here: "PASSWORD '…'" must be filled in first. Both
// the missing-user and the login warnings use it, so they give the same advice.
std::string LegacyUserCommand(const std::string& user) {
  return "CREATE OR ALTER USER " + user + " PASSWORD '…' USING PLUGIN Legacy_UserManager";
}

// What a real 2.x client is told where the imitation, a 3.0 client's, was refused for `reason`:
// the two clients are told different things, and the operator meets the 2.x client's.
std::string OldClientRefusal(firebird::Refusal reason) {
  // Only the encryption and login reasons have a text of their own; the rest leave the switch for
  // the general sentence at the end.
  switch (reason) {
    case firebird::Refusal::WireCrypt:
      return "o servidor exige criptografia na conexão (WireCrypt = Required), que um cliente 2.x não tem, e "
             "o "
             "recusa com \"connection rejected by remote interface\"";
    case firebird::Refusal::Login:
    case firebird::Refusal::LoginMethod:
      return "o servidor não aceita desse usuário o login de um cliente 2.x (Legacy_Auth): o cliente 2.x "
             "recebe "
             "\"Your user name and password are not defined. Ask your database administrator to set up a "
             "Firebird login.\" quando AuthServer tem Legacy_Auth e o usuário não existe para o "
             "Legacy_UserManager, e o erro 335545106 quando AuthServer não tem Legacy_Auth";
    case firebird::Refusal::NoServer:
    case firebird::Refusal::UnknownHost:
    case firebird::Refusal::Network:
    case firebird::Refusal::Rejected:
    case firebird::Refusal::Other:
      break;
  }
  return "o servidor recusa a conexão";
}

// Server messages can span several lines, while each warning has to stay one line of the log.
// Works on its own copy of the text.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

}  // namespace

// Names are compared exactly, case included, and the warnings keep the order of `recorded`; a user
// listed twice there is warned about twice.
std::vector<std::string> MissingUserWarnings(const std::vector<std::string>& recorded,
                                             const std::vector<std::string>& present) {
  std::vector<std::string> warnings;
  for (const auto& user : recorded) {
    if (std::find(present.begin(), present.end(), user) != present.end()) continue;
    warnings.push_back(
        "Usuário " + user +
        " do servidor antigo não existe no novo servidor; crie-o com: " + LegacyUserCommand(user) +
        " (um cliente Firebird 2.x só entra com usuários do Legacy_UserManager; sem USING PLUGIN "
        "o usuário é criado para o Srp, e o cliente 2.x recebe \"Your user name and password "
        "are not defined\")");
  }
  return warnings;
}

// Adds to `refused` without clearing it, so entries the caller already has stay, except that a
// function of the same name gets the new refusal.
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
    std::string call = "select " + firebird::Quoted(name) + "(";
    // One null per argument, since the call must have the right count to compile. With arguments
    // at positions 1 to 3 and the third returned, the query gives 2 and the text becomes select
    // "F"(null, null); a count of 0 gives empty parentheses.
    for (std::int64_t i = 0; i < firebird::CellInteger(row[2]); ++i) call += i ? ", null" : "null";
    std::string refusal = firebird::CompileRefusal(attachment, call + ") from rdb$database");
    if (refusal.empty()) continue;
    std::replace(refusal.begin(), refusal.end(), '\n', ' ');
    refused[name] = refusal;
    warnings.push_back("UDF " + name + ": o novo servidor não usa a biblioteca " +
                       firebird::CellText(row[1]) + " (" + refusal +
                       "); ponha-a na pasta UDF do servidor e permita-a em UdfAccess no firebird.conf");
  }
  return warnings;
}

std::string OldClientLoginWarning(firebird::FirebirdService& service) {
  try {
    // An attach that returns without throwing is the whole test; the handlers below tell a silent
    // server from a refusal. They are tried in order, so the specific one has to stand before
    // std::exception.
    service.AttachDatabase(kOldClientConfig);
    return {};
  } catch (const firebird::ServerSilent& silent) {
    // A server given up on refused nothing: the login is said to be unchecked, never refused.
    return "o login de um cliente Firebird 2.x como " + service.UserName +
           " não foi conferido: " + silent.what();
  } catch (const std::exception& refusal) {
    // The cast gives null for an exception that is not an AttachRefused; the reason then counts as
    // Other and yields the general sentence.
    const auto* refused = dynamic_cast<const firebird::AttachRefused*>(&refusal);
    std::string config = kOldClientServerConfig;
    // Puts the settings on one line: "A\nB\nC" becomes "A; B; C". The search resumes where the
    // replacement starts, and since that holds no line break, the loop moves on and ends.
    for (std::size_t at = config.find('\n'); at != std::string::npos; at = config.find('\n', at)) {
      config.replace(at, 1, "; ");
    }
    return "Um cliente Firebird 2.x não entra no novo servidor como " + service.UserName + ": " +
           OldClientRefusal(refused ? refused->Reason() : firebird::Refusal::Other) +
           ". No firebird.conf do novo servidor: " + config + " (não Required); e o usuário " +
           service.UserName + " deve existir também para o Legacy_UserManager (" +
           LegacyUserCommand(service.UserName) +
           "). Resposta do servidor ao login de um cliente 2.x imitado: " + OneLine(refusal.what());
  }
}

// The order is fixed: heading, passed, unchecked, warnings, then one line for all refused objects
// together, and the count last.
std::vector<std::string> RestoreSummary::Lines() const {
  std::vector<std::string> lines = {Stage("Resumo das verificações do RESTORE")};
  for (const auto& check : passed) lines.push_back("Conferido: " + check);
  for (const auto& check : unchecked) lines.push_back("Não conferido: " + check);
  for (const auto& warning : warnings) lines.push_back("Aviso: " + warning);
  if (!refused.empty()) {
    std::string names;
    for (const auto& each : refused) names += (names.empty() ? "" : ", ") + each;
    lines.push_back("O banco de dados foi restaurado com todos os registros, mas o novo servidor recusa " +
                    std::to_string(refused.size()) + " objeto(s) (" + names +
                    "): o sistema que os usa não funcionará até que se corrija o que os avisos dizem");
  }
  // Counts `warnings` alone; unchecked and refused entries do not change this number.
  lines.push_back(warnings.empty() ? "Nenhum aviso" : std::to_string(warnings.size()) + " aviso(s)");
  return lines;
}

}  // namespace zelvano::operations
