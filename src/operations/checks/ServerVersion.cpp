/*
 * Reads a major and minor number out of the text a Firebird server reports, and refuses RESTORE
 * when the major is below 3 or no number can be read.
 */
#include "operations/checks/ServerVersion.h"

#include <regex>

namespace zelvano::operations {

std::optional<FirebirdVersion> ParseServerVersion(const std::string& reported) {
  // At most three digits per part, so std::stoi cannot overflow on what either pattern captures.
  static const std::regex kProductVersion(R"(Firebird\s+(\d{1,3})\.(\d{1,3}))");
  static const std::regex kBuildVersion(R"([A-Z]{2}-[VTXB](\d{1,3})\.(\d{1,3}))");
  std::smatch found;
  if (std::regex_search(reported, found, kProductVersion) ||
      std::regex_search(reported, found, kBuildVersion))
    return FirebirdVersion{std::stoi(found[1]), std::stoi(found[2])};
  return std::nullopt;
}

text::Refusal RestoreServerRefusal(const std::string& reported) {
  const auto version = ParseServerVersion(reported);
  // A version that cannot be read is refused just like an old one.
  if (version && version->major >= 3) return {};
  const std::string found = reported.empty() ? "(sem versão)" : reported;
  return text::Refusal(
      "O servidor Firebird encontrado é a versão " + found +
      ", e o RESTORE precisa do Firebird 3.0. Instale primeiro o Firebird 3.0 (INSTALAR) e tente de "
      "novo; nada foi restaurado");
}

}  // namespace zelvano::operations
