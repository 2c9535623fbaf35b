#include "operations/checks/ServiceChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "operations/ByteAmount.h"
#include "operations/PathChecks.h"
#include "operations/StageLine.h"
#include "operations/checks/BackupFindings.h"
#include "operations/checks/FreeRoom.h"
#include "operations/checks/NoneText.h"
#include "operations/checks/NotNullData.h"
#include "operations/checks/ReservedNames.h"
#include "operations/checks/ServerVersion.h"
#include "operations/record/BackupFolder.h"
#include "operations/record/BackupRecord.h"
#include "operations/restore/RestoreRefusal.h"
#include "operations/restore/RestoredDatabase.h"
#include "platform/Files.h"

namespace zelvano::operations {

namespace {

bool Accepted(Console& console, const std::string& question) {
  if (console.Ask(question)) {
    console.AppendLine(Stage("O operador decidiu continuar"));
    return true;
  }
  console.AppendLine(Stage("Operação interrompida pelo operador; nada foi alterado"));
  return false;
}

// What a file of `size` bytes needs: BACKUP writes the backup and the copy of the database (twice
// the database file). A restored database was measured at up to 2.6 times its backup file (a
// table with three indices; 2.0 with the primary key alone, 2.3 in the field), and at least 1.6 MB
// for the smallest: four times the backup and 8 MB keep a margin over both.
std::uint64_t Needed(std::uint64_t size, bool restore) {
  return restore ? 4 * size + (std::uint64_t{8} << 20) : 2 * size;
}

// Asks when what `file` needs may not fit on the file system of `folder`; quiet when either size
// cannot be told.
bool RoomAccepted(Console& console, const std::string& folder, const std::string& file, bool restore) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(platform::ToPath(file), error);
  const auto free = FreeBytes(folder);
  if (error || !free) return true;
  const std::uint64_t needed = Needed(size, restore);
  const std::string question = RoomQuestion(folder, needed, *free);
  if (question.empty()) return true;
  console.AppendLine(Stage("Pouco espaço em " + folder + ": necessários " +
                           ByteAmount(static_cast<double>(needed)) + ", livres " +
                           ByteAmount(static_cast<double>(*free))));
  return Accepted(console, question);
}

bool FindingsAccepted(Console& console, firebird::BackupService& backup,
                      const std::vector<std::string>& users) {
  BackupFindings findings;
  {
    const auto attachment = backup.AttachDatabase();
    findings.names = ReservedNamesIn(*attachment);
    findings.sources = ReservedWordsInSources(*attachment);
    findings.udfs = UdfLibraries(*attachment);
    const auto sample = NoneTextColumns(*attachment);
    findings.noneText = sample.columns;
    if (sample.sampled < sample.total)
      console.AppendLine(Stage("Texto em NONE conferido em " + std::to_string(sample.sampled) + " de " +
                               std::to_string(sample.total) + " colunas: o tempo da amostra acabou"));
    const auto nulls = NullsUnderNotNull(*attachment);
    findings.nulls = nulls.findings;
    if (!nulls.unread.empty()) {
      std::string unread;
      for (const auto& table : nulls.unread) unread += (unread.empty() ? "" : ", ") + table;
      console.AppendLine(Stage("NULL em colunas NOT NULL não conferido nas tabelas " + unread +
                               ": o tempo da conferência acabou"));
    }
  }
  findings.users = users;
  if (findings.Empty()) return true;
  for (const auto& line : FindingLines(findings)) console.AppendLine(line);
  return Accepted(console, FindingsQuestion(findings));
}

std::string BackupFileAlteredText(const std::string& target, const std::string& checked,
                                  const std::string& recordPath) {
  return "O arquivo de backup foi alterado depois do BACKUP: " + target + " não tem mais o " + checked +
         " registrado(s) em " + recordPath + ".";
}

// What of the backup file's proof the record holds, and what it cannot prove and why.
struct BackupFileProof {
  std::vector<std::string> checked;  // "tamanho", "SHA-256"
  std::vector<std::string> missing;  // each with its reason
};

BackupFileProof ProofIn(const std::optional<BackupRecord>& record, const std::string& recordPath) {
  BackupFileProof proof;
  if (!record) {
    proof.missing.push_back("tamanho e SHA-256 (" + recordPath + " não encontrado)");
    return proof;
  }
  const auto note = [&](bool present, const std::string& key, const std::string& shown) {
    const bool repeated =
        std::find(record->repeated.begin(), record->repeated.end(), key) != record->repeated.end();
    if (present) {
      proof.checked.push_back(shown);
    } else {
      proof.missing.push_back(
          shown + (repeated ? " (o registro o tem em mais de uma linha)" : " (o registro não o tem)"));
    }
  };
  note(record->size.has_value(), "tamanho", "tamanho");
  note(!record->sha256.empty(), "sha256", "SHA-256");
  return proof;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "" : i + 1 == parts.size() ? " e " : ", ") + parts[i];
  return text;
}

// The backup file against what BACKUP recorded beside it: raises when its size differs; asks when
// the record cannot prove it; says what was not checked. The SHA-256 the record holds is left in
// `left` for the caller to prove.
bool BackupFileAccepted(Console& console, const std::string& target, RestoreSummary& summary,
                        BackupProofLeft& left) {
  const std::string recordPath = RecordOf(target);
  const auto record = BackupRecord::Read(recordPath);
  const BackupFileProof proof = ProofIn(record, recordPath);
  if (!proof.checked.empty()) {
    console.AppendLine(Stage("Conferindo o arquivo de backup (" + Joined(proof.checked) + ")"));
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(platform::ToPath(target), error);
    if (error || (record->size && size != *record->size)) {
      throw std::runtime_error(BackupFileAlteredText(target, Joined(proof.checked), recordPath) +
                               " Nada foi restaurado. " +
                               WayBackText(platform::FromPath(platform::ToPath(target).parent_path())));
    }
    left = {record->sha256, Joined(proof.checked), recordPath};
    if (left.sha256.empty()) {
      console.AppendLine(Stage("Arquivo de backup conferido só pelo tamanho, que é o que o BACKUP gravou"));
      summary.passed.push_back("arquivo de backup (tamanho registrado pelo BACKUP)");
    } else {
      console.AppendLine(
          Stage("O SHA-256 é conferido enquanto o serviço lê o arquivo; "
                "o RESTORE só se conclui se ele conferir"));
    }
  }
  if (proof.missing.empty()) return true;
  console.AppendLine(Stage("Não conferido no arquivo de backup: " + Joined(proof.missing)));
  summary.unchecked.push_back("arquivo de backup: " + Joined(proof.missing));
  // A backup made without a record (by hand, elsewhere) is restored as before; a record that
  // lost its proof may have been changed with the file.
  if (!record) return true;
  return Accepted(console,
                  "Não é possível conferir que o arquivo de backup " + target +
                      " é o que o BACKUP gravou. Não conferido: " + Joined(proof.missing) +
                      ".\n\nUm arquivo alterado depois do BACKUP seria restaurado assim mesmo. Deseja "
                      "restaurar mesmo assim?");
}

bool AnythingAt(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(platform::ToPath(path), error));
}

}  // namespace

std::string LogServerVersion(Console& console, firebird::FirebirdService& service) {
  // The client takes its configuration and plugins from the folder FIREBIRD names, not from its
  // own install: another install's settings there make a login fail in words that do not say why.
  const char* root = std::getenv("FIREBIRD");
  const std::string clientConfig =
      root == nullptr || *root == '\0'
          ? std::string()
          : "O cliente Firebird lê a configuração (firebird.conf) e os plugins da pasta " +
                std::string(root) + ", que a variável de ambiente FIREBIRD indica";
  if (!clientConfig.empty()) console.AppendLine(Stage(clientConfig));
  std::string serverVersion;
  try {
    serverVersion = service.ServerVersion();
  } catch (const std::exception& error) {
    if (clientConfig.empty()) throw;
    throw std::runtime_error(std::string(error.what()) + "\n\n" + clientConfig +
                             "; sem ela, o cliente usa a da sua própria instalação.");
  }
  console.AppendLine(Stage("Servidor Firebird: " + serverVersion));
  return serverVersion;
}

bool BackupMayStart(Console& console, firebird::BackupService& backup, const std::string& backupFolder,
                    const std::vector<std::string>& users) {
  if (IsLocalServer(backup) && !RoomAccepted(console, backupFolder, backup.Database, false)) return false;
  return FindingsAccepted(console, backup, users);
}

bool RestoreMayStart(Console& console, const firebird::RestoreService& restore,
                     const std::string& serverVersion, bool local, RestoreSummary& summary,
                     BackupProofLeft& left) {
  if (const text::Refusal refusal = RestoreServerRefusal(serverVersion))
    throw std::runtime_error(refusal.Why());
  if (!local) return true;
  const std::string& target = restore.BackupFiles.front();
  if (!platform::IsFile(target)) {
    throw std::runtime_error("O arquivo de backup " + target +
                             " não foi encontrado. Confira a pasta e o nome do backup na CONFIGURAÇÃO; "
                             "nada foi restaurado");
  }
  // Through a link the server creates the file it leads to; a link that leads nowhere, as BACKUP
  // leaves one, is no database.
  const std::string file = FileBehindLinks(restore.Database);
  if (AnythingAt(file)) {
    throw std::runtime_error("Já existe um banco de dados em " + restore.Database +
                             ". O RESTORE nunca substitui um banco de dados: renomeie-o ou mova-o para "
                             "outra pasta e tente de novo; nada foi restaurado");
  }
  if (!BackupFileAccepted(console, target, summary, left)) return false;
  const std::string folder = platform::FromPath(platform::ToPath(file).parent_path());
  return RoomAccepted(console, folder, target, true);
}

void ProveBackupFile(Console& console, const std::string& target, BackupProofLeft& left,
                     const std::function<std::string()>& sha256, RestoreSummary& summary) {
  if (left.sha256.empty()) return;
  const BackupProofLeft proof = std::exchange(left, {});
  std::string computed;
  try {
    computed = sha256();
  } catch (const std::exception& error) {
    throw BackupFileUnproven("O arquivo de backup " + target +
                             " não pôde ser conferido com o SHA-256 registrado em " + proof.record + ": " +
                             error.what() + ".");
  }
  if (computed != proof.sha256)
    throw BackupFileUnproven(BackupFileAlteredText(target, "SHA-256", proof.record));
  console.AppendLine(Stage("Arquivo de backup conferido: é o que o BACKUP gravou"));
  summary.passed.push_back("arquivo de backup (" + proof.checked + " registrados pelo BACKUP)");
}

}  // namespace zelvano::operations
