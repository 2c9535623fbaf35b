/*
 * Keeps BACKUP's two output files, the database copy and the backup, from landing on each other or
 * on the database. The refusal compares the three paths two at a time through SameFile, which
 * looks at the normalised spelling first and then asks the file system. The first clash found
 * decides the text.
 */
#include "operations/backup/BackupTarget.h"

#include <filesystem>
#include <system_error>

#include "operations/record/BackupFolder.h"
#include "platform/Files.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

std::string Normalised(const std::string& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(platform::ToPath(path), error);
  // A path that cannot be made absolute is compared as given. Normalising then works on the text
  // alone, so a/./b/../c becomes a/c without following any link.
  if (error) absolute = platform::ToPath(path);
  const std::string normal = platform::FromPath(absolute.lexically_normal());
  return platform::FileNamesIgnoreCase() ? text::AsciiUpper(normal) : normal;
}

}  // namespace

bool SameFile(const std::string& one, const std::string& other) {
  if (Normalised(one) == Normalised(other)) return true;
  std::error_code error;
  // Reached when the spellings differ. A file that does not exist yet, or cannot be examined,
  // counts as a different one.
  return std::filesystem::equivalent(platform::ToPath(one), platform::ToPath(other), error) && !error;
}

text::Refusal BackupTargetRefusal(const std::string& target, const std::string& copy,
                                  const std::string& database) {
  // The bare name is refused in any folder and in any case, even where the system tells cases
  // apart; the constant must be in upper case to match.
  if (text::AsciiUpper(platform::FromPath(platform::ToPath(target).filename())) == kDatabaseCopyName ||
      SameFile(target, copy)) {
    return text::Refusal("O arquivo de backup não pode se chamar " + std::string(kDatabaseCopyName) +
                         ": é o nome da cópia do banco de dados. Escolha outro nome em CONFIGURAÇÃO.");
  }
  if (SameFile(copy, database)) {
    return text::Refusal(
        "O banco de dados " + database + " é a própria cópia " + copy +
        " que o BACKUP faz antes do backup. Mova-o para fora da pasta do backup e acerte DATABASE "
        "em CONFIGURAÇÃO.");
  }
  if (SameFile(target, database)) {
    return text::Refusal("O arquivo de backup " + target + " é o próprio banco de dados " + database +
                         ", que o BACKUP apaga no fim. Escolha outro nome em CONFIGURAÇÃO.");
  }
  return {};
}

}  // namespace zelvano::operations
