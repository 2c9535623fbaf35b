/*
 * Decides whether a BACKUP or a RESTORE may start. A condition that rules the operation out
 * throws, while one the operator may accept is logged and asked about, and a declined question
 * comes back as false. BackupMayStart weighs disk space and then what it finds in the database;
 * RestoreMayStart checks the server version, the paths, the backup file's integrity and then the
 * space. Checks that look at files run only when the server is local, since paths on another
 * machine mean nothing here.
 */
#include "operations/ServiceChecks.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "download/FileDigest.h"
#include "operations/BackupFindings.h"
#include "operations/FreeRoom.h"
#include "operations/NoneText.h"
#include "operations/NotNullData.h"
#include "operations/ReservedNames.h"
#include "operations/RestoreRefusal.h"
#include "operations/RestoredDatabase.h"
#include "operations/ServerVersion.h"
#include "operations/StageLine.h"
#include "operations/TableCounts.h"
#include "platform/Files.h"

namespace zelvano {

namespace {

// Logs either answer, so the log shows who let the operation go on; on false the caller has to
// stop.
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
  // A backup file of 100 MB asks for 408 MB to restore; a database of 100 MB asks for 200 MB to
  // back up.
  return restore ? 4 * size + (std::uint64_t{8} << 20) : 2 * size;
}

// Asks when what `file` needs may not fit on the file system of `folder`; quiet when either size
// cannot be told.
bool RoomAccepted(Console& console, const std::string& folder, const std::string& file, bool restore) {
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(platform::ToPath(file), error);
  const auto free = FreeBytes(folder);
  // This must come before the arithmetic: on failure file_size returns the largest value of its
  // type, which Needed would multiply into nonsense.
  if (error || !free) return true;
  const std::uint64_t needed = Needed(size, restore);
  const std::string question = RoomQuestion(folder, needed, *free);
  // An empty question means the room suffices.
  if (question.empty()) return true;
  console.AppendLine(Stage("Pouco espaço em " + folder + ": necessários " + FormatBytes(needed) +
                           ", livres " + FormatBytes(*free)));
  return Accepted(console, question);
}

// Gathers every finding first and puts them to the operator in one question, rather than one
// question for each kind.
bool FindingsAccepted(Console& console, firebird::BackupService& backup,
                      const std::vector<std::string>& users) {
  BackupFindings findings;
  {
    // The attachment lives only in this block, so it is released before the operator is asked,
    // however long the answer takes.
    const auto attachment = backup.AttachDatabase();
    findings.names = ReservedNamesIn(*attachment);
    findings.sources = ReservedWordsInSources(*attachment);
    findings.udfs = UdfLibraries(*attachment);
    const auto sample = NoneTextColumns(*attachment);
    findings.noneText = sample.columns;
    // A sample cut short by its time limit is logged but is not a finding: with 40 of 60 columns
    // read and nothing found, no question follows.
    if (sample.sampled < sample.total)
      console.AppendLine(Stage("Texto em NONE conferido em " + std::to_string(sample.sampled) + " de " +
                               std::to_string(sample.total) + " colunas: o tempo da amostra acabou"));
    const auto nulls = NullsUnderNotNull(*attachment);
    findings.nulls = nulls.findings;
    // Tables left unread are likewise only logged and do not reach the question.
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

// The backup file as BACKUP recorded it beside the file, when it did: its size, then its SHA-256.
void RefuseChangedBackupFile(Console& console, const std::string& target) {
  // A record with a malformed line makes Read throw, which stops the restore here too.
  const auto record = BackupRecord::Read(target + ".tabelas");
  // Without a record, or with one that has neither size nor hash, there is nothing to compare and
  // the restore goes on.
  if (!record || (!record->size && record->sha256.empty())) return;
  console.AppendLine(Stage("Conferindo o arquivo de backup (tamanho e SHA-256)"));
  std::error_code error;
  const std::uint64_t size = std::filesystem::file_size(platform::ToPath(target), error);
  // The size is compared first because it is cheap: if 1000 bytes were recorded and 900 are found,
  // the file is not hashed at all. A value absent from the record counts as matching, but a size
  // that cannot be read counts as changed.
  const bool same = !error && (!record->size || size == *record->size) &&
                    (record->sha256.empty() || FileSha256(target) == record->sha256);
  if (!same) {
    throw std::runtime_error("O arquivo de backup foi alterado depois do BACKUP: " + target +
                             " não tem mais o tamanho e o SHA-256 registrados em " + target +
                             ".tabelas. Nada foi restaurado. " +
                             WayBackText(platform::FromPath(platform::ToPath(target).parent_path())));
  }
  console.AppendLine(Stage("Arquivo de backup conferido: é o que o BACKUP gravou"));
}

// Looks at the entry itself without following links, so a link whose target is gone still counts
// as something in the way.
bool AnythingAt(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(platform::ToPath(path), error));
}

}  // namespace

std::string LogServerVersion(Console& console, firebird::FirebirdService& service) {
  const std::string serverVersion = service.ServerVersion();
  console.AppendLine(Stage("Servidor Firebird: " + serverVersion));
  return serverVersion;
}

// Space is checked before anything is read from the database, so a refusal there spares the slower
// findings. `users` is passed through to be listed among them.
bool BackupMayStart(Console& console, firebird::BackupService& backup, const std::string& backupFolder,
                    const std::vector<std::string>& users) {
  if (IsLocalServer(backup) && !RoomAccepted(console, backupFolder, backup.Database, false)) return false;
  return FindingsAccepted(console, backup, users);
}

bool RestoreMayStart(Console& console, const firebird::RestoreService& restore,
                     const std::string& serverVersion, bool local) {
  // The version check needs no file access, so it also covers a remote server, for which the
  // remaining checks are skipped.
  if (const auto refusal = RestoreServerRefusal(serverVersion); !refusal.empty())
    throw std::runtime_error(refusal);
  if (!local) return true;
  // BackupFiles must hold at least one entry by now; only the first is checked.
  const std::string& target = restore.BackupFiles.front();
  if (!platform::IsFile(target)) {
    throw std::runtime_error("O arquivo de backup " + target +
                             " não foi encontrado. Confira a pasta e o nome do backup na CONFIGURAÇÃO; "
                             "nada foi restaurado");
  }
  if (AnythingAt(restore.Database)) {
    throw std::runtime_error("Já existe um banco de dados em " + restore.Database +
                             ". O RESTORE nunca substitui um banco de dados: renomeie-o ou mova-o para "
                             "outra pasta e tente de novo; nada foi restaurado");
  }
  // Hashing reads the whole file, so it waits until the cheaper refusals are past.
  RefuseChangedBackupFile(console, target);
  // The size comes from the backup file, but the free space is that of the folder where the
  // database will be created.
  const std::string folder = platform::FromPath(platform::ToPath(restore.Database).parent_path());
  return RoomAccepted(console, folder, target, true);
}

}  // namespace zelvano
