#include "operations/backup/BackupOperation.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "download/FileDigest.h"
#include "operations/PathChecks.h"
#include "operations/StageLine.h"
#include "operations/backup/BackupTarget.h"
#include "operations/backup/OtherAttachments.h"
#include "operations/backup/ServerHolds.h"
#include "operations/checks/BackupFindings.h"
#include "operations/checks/ServiceChecks.h"
#include "settings/StrToInt.h"
#include "text/Clock.h"

namespace zelvano::operations {

namespace {

std::string Inactive(const DatabaseCatalog& catalog) {
  std::size_t inactive = 0;
  for (const auto& [name, state] : catalog.indices) inactive += state.active ? 0 : 1;
  return std::to_string(inactive);
}

void LogCatalog(Console& console, const DatabaseCatalog& catalog) {
  console.AppendLine(Stage("Registrados para o RESTORE: " + std::to_string(catalog.generators.size()) +
                           " geradores, " + std::to_string(catalog.indices.size()) + " índices (" +
                           Inactive(catalog) + " inativos), " + std::to_string(catalog.udfs.size()) +
                           " UDFs, " + std::to_string(catalog.procedures.size()) + " procedures, " +
                           std::to_string(catalog.triggers.size()) + " triggers, " +
                           std::to_string(catalog.views.size()) + " views; conjunto de caracteres " +
                           (catalog.characterSet.empty() ? "NONE" : catalog.characterSet)));
}

// The server's users other than SYSDBA; nothing, said in the log, when the server does not list them.
std::optional<std::vector<std::string>> OldServerUsers(Console& console, firebird::FirebirdService& service) {
  try {
    return OtherUsers(service.UserNames());
  } catch (const firebird::ServerSilent&) {
    throw;
  } catch (const std::exception& error) {
    console.AppendLine(Stage("Usuários do servidor não listados: " + std::string(error.what())));
    return std::nullopt;
  }
}

}  // namespace

BackupOperation::BackupOperation(ServiceContext& context)
    : console_(context.console), backup_(context.clientLibraryLoader) {
  context.Configure(backup_, [this](const std::string& line) { counts_.Note(line); });
  backup_.Options = {firebird::BackupOption::boNoGarbageCollect};
}

void BackupOperation::Run(const settings::MigracaoSettings& migracao) {
  stateIfStopped_ = "Nada foi alterado no banco de dados.";
  try {
    Steps(migracao);
  } catch (const firebird::ServerSilent& silent) {
    throw StoppedOnSilence(console_, silent, stateIfStopped_);
  }
}

void BackupOperation::Steps(const settings::MigracaoSettings& migracao) {
  backup_.Protocol = ProtocolFor(migracao);
  files_ = BackupFolder(migracao.Localbackup, migracao.NomeBackup);
  backup_.Host = migracao.Host;
  backup_.Port = settings::StrToInt(migracao.Porta);
  backup_.Database = migracao.DataBase;
  std::string folderError;
  if (!FolderExists(migracao.Localbackup) && !platform::CreateBackupFolder(migracao.Localbackup, folderError))
    throw std::runtime_error(folderError);
  // The service writes under a temporary name: a backup that fails half-way leaves an earlier
  // backup file as it was.
  backup_.BackupFiles = {files_.Partial()};
  if (const text::Refusal refusal =
          BackupTargetRefusal(files_.target, files_.DatabaseCopy(), migracao.DataBase))
    throw std::runtime_error(refusal.Why());
  // The server opens the file behind a link: that is the one to copy and delete.
  databaseFile_ = FileBehindLinks(migracao.DataBase);
  if (databaseFile_ != migracao.DataBase) {
    console_.AppendLine(Stage("O banco de dados " + migracao.DataBase + " é um link para " + databaseFile_ +
                              "; o link fica, e o RESTORE cria o banco de dados de novo em " +
                              databaseFile_));
  }
  serverVersion_ = LogServerVersion(console_, backup_);
  if (!OnlineBeforeBackup()) return;
  // The service of an interrupted BACKUP may still be reading the copy it made.
  WaitWhileServerHolds(console_, backup_, {files_.DatabaseCopy()}, files_.Partial(), stateIfStopped_);
  users_ = OldServerUsers(console_, backup_);
  if (!BackupMayStart(console_, backup_, migracao.Localbackup, users_.value_or(std::vector<std::string>{})))
    return;
  RefuseWhileOthersConnected();
  stateIfStopped_ =
      "O banco de dados pode ter ficado em shutdown monousuário; o próximo BACKUP o coloca de "
      "volta online.";
  backup_.ShutDown(firebird::ShutdownMode::SingleUser);
  stateIfStopped_ =
      "O banco de dados ficou em shutdown monousuário; o próximo BACKUP o coloca de volta online.";
  console_.AppendLine(Stage("Banco de dados em shutdown monousuário"));
  try {
    BackupWhileShutDown();
  } catch (const firebird::ServerSilent&) {
    // A server that stopped answering is not asked again: the state goes into the error.
    RemoveLeftover(console_, files_.Partial());
    throw;
  } catch (const NotShutDown& notShutDown) {
    BackOnlineAfter(notShutDown);
    throw std::runtime_error(notShutDown.what() + Holders());
  } catch (const std::exception& failure) {
    BackOnlineAfter(failure);
    throw;
  }
  console_.MarkComplete(Operation::Backup);
}

bool BackupOperation::OnlineBeforeBackup() {
  firebird::ShutdownState state = firebird::ShutdownState::Online;
  try {
    state = backup_.ReadShutdownState();
  } catch (const firebird::ServerSilent&) {
    throw;
  } catch (const std::exception&) {
    // A database that cannot be read here is reported by the attachment of the checks, in the
    // library's own words.
    return true;
  }
  if (state == firebird::ShutdownState::Online) return true;
  // BACKUP shuts down single-user, then closed to everyone; never multi-user.
  const std::string found =
      "O banco de dados " + backup_.Database + " está fora de uso (shutdown " + ShutdownStateName(state) +
      (state == firebird::ShutdownState::MultiUser
           ? "), que o BACKUP nunca usa: foi posto assim por outro programa ou à mão (gfix -shut)"
           : "), como fica quando um BACKUP é interrompido");
  console_.AppendLine(Stage(found));
  if (!console_.Ask(found + ".\n\nO BACKUP vai colocá-lo de volta em uso normal (online) e seguir com as "
                            "verificações. Deseja continuar?")) {
    console_.AppendLine(Stage("Operação interrompida pelo operador; nada foi alterado"));
    return false;
  }
  stateIfStopped_ = "O banco de dados continua fora de uso (shutdown " + ShutdownStateName(state) +
                    "), como estava; o próximo BACKUP o coloca de volta online.";
  // The service of the interrupted BACKUP may still hold the database or its copy.
  WaitWhileServerHolds(console_, backup_, {backup_.Database, files_.DatabaseCopy()}, files_.Partial(),
                       stateIfStopped_);
  backup_.BringOnline();
  console_.AppendLine(Stage("Banco de dados de volta ao uso normal (online)"));
  stateIfStopped_ = "O banco de dados foi colocado de volta em uso normal (online); nada mais foi alterado.";
  return true;
}

void BackupOperation::RefuseWhileOthersConnected() {
  const auto others = firebird::ReadDatabase(backup_, OtherAttachments);
  if (others.empty()) return;
  std::string text = "O banco de dados " + backup_.Database +
                     " está em uso. Feche estas conexões e tente de novo; nada foi alterado:";
  for (const auto& other : others) text += "\n- " + other;
  throw std::runtime_error(text);
}

void BackupOperation::BackupWhileShutDown() {
  counts_ = {};
  catalog_ = {};
  stateIfStopped_ =
      "O banco de dados ficou fora de uso (shutdown monousuário ou total), inteiro; o próximo BACKUP o "
      "coloca de volta online.";
  // Closed to everyone before anything is read: whatever was committed until now is in the file,
  // and nothing can be committed after it. A connection that took the one place single-user
  // shutdown leaves makes the request end without effect, hence the check.
  backup_.ShutDown(firebird::ShutdownMode::Full);
  ConfirmClosedToEveryone(backup_.ReadShutdownState(), "da cópia", "Nada foi copiado nem apagado.");
  console_.AppendLine(Stage("Banco de dados fechado a todos (shutdown total)"));
  // The header's state says nothing of an attachment the server still serves: the file is taken
  // only once the server has let go of it, and held from the copy to the deletion. Let go of on
  // every path, so that the server can bring the database back online.
  platform::HeldFile database;
  TakeDatabaseFile(database);
  CopyDatabase(database);
  console_.AppendLine(Stage("Arquivo copiado com sucesso"));
  // The backup is made from the copy, which nobody else knows: it holds exactly the database's
  // last state, which a backup of the database itself would miss when a commit slipped in
  // between the end of the service and the full shutdown.
  try {
    BackUpCopy(database);
  } catch (const firebird::ServerSilent&) {
    throw;  // the service may still be reading the copy
  } catch (const std::exception&) {
    // Without its backup the copy is no way back: the database comes back online, as it was.
    RemoveLeftover(console_, files_.DatabaseCopy());
    throw;
  }
  console_.AppendLine(kClosingDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  DeleteDatabase(database);
}

void BackupOperation::ConfirmClosedToEveryone(firebird::ShutdownState state, const std::string& before,
                                              const std::string& unchanged) {
  if (state == firebird::ShutdownState::Full) return;
  console_.AppendLine(
      Stage("O banco de dados não ficou fechado a todos (shutdown " + ShutdownStateName(state) + ")"));
  throw NotShutDown("O banco de dados " + backup_.Database + " não ficou fechado a todos antes " + before +
                    ": uma conexão de administrador ocupou o lugar que o modo monousuário deixa. " +
                    unchanged + " Conexão que ocupou o banco de dados:");
}

void BackupOperation::TakeDatabaseFile(platform::HeldFile& database) {
  constexpr int kReleaseWaitMs = 30000;
  platform::TakeReport report;
  std::string reason;
  const bool taken = database.Take(databaseFile_, kReleaseWaitMs, report, reason);
  if (!report.unseen.empty()) {
    console_.AppendLine(Stage("Não foi possível ver os arquivos abertos de processos de outros usuários (" +
                              report.unseen + "); como root, o BACKUP confere também esses"));
  }
  if (!taken && report.stillHeld) {
    throw std::runtime_error(
        "O servidor ainda mantém aberto o arquivo " + databaseFile_ + " (" + reason +
        "), 30 s depois de fechar o banco de dados a todos. Nada foi copiado nem apagado.");
  }
  if (!taken) throw std::runtime_error(reason + ". Nada foi copiado nem apagado.");
  if (report.waited) console_.AppendLine(Stage("Aguardado o servidor liberar o arquivo do banco de dados"));
}

void BackupOperation::CopyDatabase(platform::HeldFile& database) {
  console_.AppendLine(Stage("Copiando banco de dados"));
  const ProgressBarState savedBar = console_.ProgressState();
  console_.SetProgressMaximum(database.Size());
  console_.SetProgressPosition(0);
  std::string error;
  const bool copied = database.CopyTo(
      files_.DatabaseCopy(), [this](std::int64_t bytes) { console_.SetProgressPosition(bytes); }, error);
  console_.SetProgressMaximum(savedBar.maximum);
  console_.SetProgressPosition(savedBar.position);
  if (!copied) {
    console_.AppendLine(Stage("Erro ao copiar arquivo"));
    throw std::runtime_error("Não foi possível copiar o banco de dados para " + files_.DatabaseCopy() +
                             ".\n" + error);
  }
}

void BackupOperation::BackUpCopy(platform::HeldFile& database) {
  firebird::BackupService copy = backup_;
  copy.Database = files_.DatabaseCopy();
  BringCopyOnline(copy);
  stateIfStopped_ =
      "O banco de dados ficou fora de uso (shutdown total), inteiro, e a cópia " + copy.Database +
      " ficou na pasta do backup, sem backup feito dela; o próximo BACKUP coloca o banco de dados "
      "de volta online.";
  catalog_ = firebird::ReadDatabase(copy, ReadCatalog);
  LogCatalog(console_, catalog_);
  // The copy goes to the disk while the service reads it, after the server wrote its header.
  database.StartCopyToDisk();
  // Hashed while the service writes it, which an earlier file under its name would get into.
  if (const text::Refusal refusal = RemoveFile(files_.Partial())) {
    throw std::runtime_error("Não foi possível remover " + files_.Partial() + ", de um BACKUP anterior: " +
                             refusal.Why() + ". Nenhum backup foi feito; o banco de dados não foi apagado.");
  }
  download::FollowedSha256 sha256(files_.Partial());
  stateIfStopped_ =
      "O banco de dados ficou fora de uso (shutdown total), inteiro, e a cópia " + copy.Database +
      " em uso pelo serviço de backup, que pode seguir no servidor até terminar; o próximo BACKUP coloca o "
      "banco de dados de volta online.";
  copy.Backup();
  KeepBackupFile(sha256);
}

// The copy carries the database's full shutdown in its header; the backup needs it online.
void BackupOperation::BringCopyOnline(firebird::BackupService& copy) {
  try {
    copy.BringOnline();
  } catch (const firebird::ServerSilent&) {
    throw;
  } catch (const std::exception& error) {
    throw std::runtime_error("O servidor não abriu a cópia " + copy.Database +
                             " do banco de dados para o backup: " + error.what() +
                             "\n\nO servidor precisa abrir bancos de dados na pasta do backup: a conta em "
                             "que ele roda com acesso de "
                             "leitura e escrita a ela e, se o firebird.conf do servidor restringe "
                             "DatabaseAccess, a pasta nessa lista. "
                             "Nenhum backup foi feito; o banco de dados não foi apagado.");
  }
}

// The record goes first: should the rename not follow, the earlier backup file no longer matches
// it, and RESTORE refuses rather than trusting it.
void BackupOperation::KeepBackupFile(download::FollowedSha256& sha256) {
  const std::string written = files_.Partial();
  BackupRecord record{serverVersion_,   text::UtcNow(), std::nullopt, {},
                      counts_.Counts(), catalog_,       users_,       {}};
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(platform::ToPath(written), sizeError);
  if (sizeError) throw std::runtime_error("O arquivo de backup " + written + " não foi encontrado.");
  record.size = size;
  record.sha256 = sha256.Finish();
  std::string error;
  if (!platform::WriteFileWhole(files_.Record(), record.Text(), error)) {
    throw std::runtime_error("Não foi possível guardar a contagem de registros do backup.\n" + error);
  }
  if (!platform::RenameReplacing(written, files_.target, error)) throw std::runtime_error(error);
}

void BackupOperation::DeleteDatabase(platform::HeldFile& database) {
  console_.AppendLine(Stage("Deletando banco de dados"));
  ConfirmClosedToEveryone(HeldShutdownState(database), "da exclusão", "O banco de dados não foi apagado.");
  if (std::string reason; !database.Delete(reason)) {
    console_.AppendLine(Stage("Erro ao deletar banco de dados"));
    throw std::runtime_error("Não foi possível deletar o banco de dados " + databaseFile_ + ": " + reason);
  }
  console_.AppendLine(Stage("Arquivo deletado com sucesso"));
}

firebird::ShutdownState BackupOperation::HeldShutdownState(platform::HeldFile& database) {
  std::string header;
  std::string reason;
  if (!database.ReadStart(1024, header, reason))
    throw std::runtime_error(reason + ". O banco de dados não foi apagado.");
  const auto state = firebird::ShutdownStateInHeaderPage(header);
  if (!state) {
    throw std::runtime_error("O arquivo " + databaseFile_ +
                             " não começa pelo cabeçalho de um banco de dados Firebird. O banco de dados "
                             "não foi apagado.");
  }
  return *state;
}

void BackupOperation::BackOnlineAfter(const std::exception& failure) {
  RemoveLeftover(console_, files_.Partial());
  if (const text::Refusal refusal = BringBackOnline(backup_)) {
    throw std::runtime_error(std::string(failure.what()) + "\n\nO banco de dados " + backup_.Database +
                             " ficou fora de uso (shutdown) e não pôde voltar ao uso normal:\n" +
                             refusal.Why());
  }
}

std::string BackupOperation::Holders() {
  try {
    const auto others = firebird::ReadDatabase(backup_, OtherAttachments);
    if (others.empty()) return "\n(a conexão já foi encerrada)";
    std::string text;
    for (const auto& other : others) text += "\n- " + other;
    return text;
  } catch (const std::exception& error) {
    return "\n(não foi possível listar as conexões: " + std::string(error.what()) + ")";
  }
}

}  // namespace zelvano::operations
