#include "operations/ServiceOperations.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "download/FileDigest.h"
#include "firebird/ReadOnlyQuery.h"
#include "operations/checks/BackupFindings.h"
#include "operations/backup/BackupTarget.h"
#include "operations/ByteAmount.h"
#include "operations/restore/ClientLibraryCopy.h"
#include "operations/checks/NotNullData.h"
#include "operations/backup/OtherAttachments.h"
#include "operations/PathChecks.h"
#include "operations/restore/PendingConditions.h"
#include "operations/checks/CompileTrial.h"
#include "operations/checks/RefusedObjects.h"
#include "operations/checks/RestoreWarnings.h"
#include "operations/restore/RestoredDatabase.h"
#include "operations/checks/ServiceChecks.h"
#include "operations/StageLine.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "settings/StrToInt.h"
#include "text/Clock.h"
#include "text/Text.h"

namespace zelvano {

namespace {

const char* const kDots = ".........................................................";

std::string RemoveFileError(const std::string& path) {
  std::error_code error;
  if (std::filesystem::remove(platform::ToPath(path), error) && !error) return {};
  return error ? platform::ErrorCodeText(error) : "o arquivo não existe";
}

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

const char* const kPartialSuffix = ".parcial";
// Beside the backup file: the validity conditions a restore without them left out.
const char* const kConditionsSuffix = ".condicoes";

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

std::string ShutdownStateName(firebird::ShutdownState state) {
  switch (state) {
    case firebird::ShutdownState::MultiUser:
      return "multiusuário";
    case firebird::ShutdownState::SingleUser:
      return "monousuário";
    case firebird::ShutdownState::Full:
      return "total";
    case firebird::ShutdownState::Online:
      break;
  }
  return "nenhum";
}

}  // namespace

ServiceOperations::ServiceOperations(Console& console, ProgramSettings settings, std::string programFolder,
                                     firebird::WaitLimits limits)
    : console_(console),
      settings_(std::move(settings)),
      programFolder_(std::move(programFolder)),
      wait_(std::make_shared<firebird::ServerWait>(limits)),
      clientLibraryLoader_(programFolder_),
      backup_(clientLibraryLoader_),
      restore_(clientLibraryLoader_) {
  clientLibraryLoader_.Say = [this](const std::string& line) { console_.AppendLine(line); };
  // The settings the two components keep for the whole run; each service line goes to the log.
  wait_->Say = [this](const std::string& line) { console_.AppendLine(Stage(line)); };
  const auto configure = [this](firebird::FirebirdService& service) {
    service.Wait = wait_;
    service.UserName = settings_.user;
    service.Password = settings_.password;
    service.Verbose = true;
    service.OnProgress = [this](const std::string& line) {
      console_.AppendLine(line);
      output_.counts.Note(line);
      output_.databaseCreated = output_.databaseCreated || line.find("created database") != std::string::npos;
    };
  };
  configure(backup_);
  configure(restore_);
  backup_.Options = {firebird::BackupOption::boNoGarbageCollect};
}

void ServiceOperations::CarregaVariaveis(const MigracaoSettings& migracao) {
  const auto protocol =
      migracao.Host == "LOCALHOST" ? firebird::TIBProtocol::ipLocal : firebird::TIBProtocol::ipTCPIP;
  backup_.Protocol = protocol;
  restore_.Protocol = protocol;
}

void ServiceOperations::RunBackup(const MigracaoSettings& migracao) {
  stateIfStopped_ = "Nada foi alterado no banco de dados.";
  try {
    BackupSteps(migracao);
  } catch (const firebird::ServerSilent& silent) {
    console_.AppendLine(Stage("Espera pelo servidor encerrada pelo operador"));
    throw std::runtime_error(std::string(silent.what()) + "\n\n" + stateIfStopped_);
  }
}

void ServiceOperations::BackupSteps(const MigracaoSettings& migracao) {
  CarregaVariaveis(migracao);
  const std::string target = migracao.Localbackup + platform::PathSeparator() + migracao.NomeBackup;
  const std::string databaseCopy = migracao.Localbackup + platform::PathSeparator() + "BDZARNEK.FDB";
  backup_.Host = migracao.Host;
  backup_.Port = StrToInt(migracao.Porta);
  backup_.Database = migracao.DataBase;
  std::string folderError;
  if (!FolderExists(migracao.Localbackup) && !platform::CreateBackupFolder(migracao.Localbackup, folderError))
    throw std::runtime_error(folderError);
  // The service writes under a temporary name: a backup that fails half-way leaves an earlier
  // backup file as it was.
  backup_.BackupFiles = {target + kPartialSuffix};
  if (const auto refusal = BackupTargetRefusal(target, databaseCopy, migracao.DataBase); !refusal.empty()) {
    throw std::runtime_error(refusal);
  }
  // The server opens the file behind a link: that is the one to copy and delete.
  databaseFile_ = FileBehindLinks(migracao.DataBase);
  if (databaseFile_ != migracao.DataBase) {
    console_.AppendLine(Stage("O banco de dados " + migracao.DataBase + " é um link para " + databaseFile_ +
                              "; o link fica, e o RESTORE cria o banco de dados de novo em " +
                              databaseFile_));
  }
  const std::string serverVersion = LogServerVersion(console_, backup_);
  if (!OnlineBeforeBackup(target + kPartialSuffix, databaseCopy)) return;
  // The service of an interrupted BACKUP may still be reading the copy it made.
  WaitWhileServerHolds({databaseCopy}, target + kPartialSuffix);
  backupUsers_ = OldServerUsers(console_, backup_);
  if (!BackupMayStart(console_, backup_, migracao.Localbackup,
                      backupUsers_.value_or(std::vector<std::string>{})))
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
    BackupWhileShutDown(target, databaseCopy, serverVersion);
  } catch (const std::exception& failure) {
    const std::string text = failure.what();
    RemoveFileError(target + kPartialSuffix);
    // A server that stopped answering is not asked again: the state goes into the error.
    if (dynamic_cast<const firebird::ServerSilent*>(&failure) != nullptr) throw;
    if (const auto reason = BringBackOnline(); !reason.empty()) {
      throw std::runtime_error(text + "\n\nO banco de dados " + backup_.Database +
                               " ficou fora de uso (shutdown) e não pôde voltar ao uso normal:\n" + reason);
    }
    if (dynamic_cast<const NotShutDown*>(&failure) == nullptr) throw;
    throw std::runtime_error(text + Holders());
  }
  console_.MarkComplete(Operation::Backup);
}

bool ServiceOperations::OnlineBeforeBackup(const std::string& partialFile, const std::string& databaseCopy) {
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
  WaitWhileServerHolds({backup_.Database, databaseCopy}, partialFile);
  backup_.BringOnline();
  console_.AppendLine(Stage("Banco de dados de volta ao uso normal (online)"));
  stateIfStopped_ = "O banco de dados foi colocado de volta em uso normal (online); nada mais foi alterado.";
  return true;
}

namespace {

// Which of `databases` the server lists as open, said as one text; empty when none.
std::string HeldOf(const firebird::DatabasesInUse& inUse, const std::vector<std::string>& databases) {
  std::string held;
  for (const auto& database : databases) {
    const bool open = std::any_of(
        inUse.databases.begin(), inUse.databases.end(),
        [&](const std::string& name) { return text::AsciiLower(name) == text::AsciiLower(database); });
    if (open) held += (held.empty() ? "" : " e ") + database;
  }
  return held;
}

std::string SizeOf(const std::string& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::ToPath(path), error);
  return error ? "" : ByteAmount(static_cast<double>(size));
}

}  // namespace

// A BACKUP killed while its service ran leaves that service running on the server, on the
// database's copy, until it ends. It is waited for as long as its backup file grows, and never
// longer than the silence limit without growth.
void ServiceOperations::WaitWhileServerHolds(const std::vector<std::string>& databases,
                                             const std::string& partialFile) {
  using Clock = std::chrono::steady_clock;
  const auto limit = wait_->Limits().silence;
  const auto started = Clock::now();
  auto grew = started;
  auto said = started;
  std::string size = SizeOf(partialFile);
  bool waiting = false;
  std::string held;
  for (;;) {
    firebird::DatabasesInUse inUse;
    try {
      inUse = backup_.InUse();
    } catch (const firebird::ServerSilent&) {
      throw;
    } catch (const std::exception&) {
      break;  // a server that does not list what it has open answers the request below itself
    }
    held = HeldOf(inUse, databases);
    if (held.empty()) break;
    const auto now = Clock::now();
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - started).count();
    if (const std::string nowSize = SizeOf(partialFile); nowSize != size) {
      size = nowSize;
      grew = now;
    }
    const std::string progress = std::to_string(inUse.attachments) + " conexão(ões) ao servidor" +
                                 (size.empty() ? "" : ", " + partialFile + " com " + size);
    if (!waiting) {
      console_.AppendLine(Stage("O servidor ainda mantém aberto " + held +
                                ", provavelmente pelo serviço de backup do BACKUP interrompido, que segue "
                                "até terminar; aguardando (" +
                                progress + ")"));
      waiting = true;
    } else if (now - said >= std::chrono::seconds(10)) {
      console_.AppendLine(Stage("Aguardando o servidor liberar " + held + " há " + std::to_string(waited) +
                                " s (" + progress + ")"));
      said = now;
    }
    if (now - grew >= limit || wait_->StopRequested()) {
      throw std::runtime_error(
          "O servidor continua com " + held + " aberto depois de " + std::to_string(waited) + " s" +
          (wait_->StopRequested() ? ", e a espera foi encerrada a pedido do operador"
                                  : ", " + std::to_string(limit.count()) + " s deles sem progresso") +
          " (" + progress +
          "): provavelmente o serviço de backup de um BACKUP interrompido, ou uma conexão de "
          "administrador. " +
          stateIfStopped_ + " Tente de novo quando o servidor o liberar, ou reinicie o servidor Firebird.");
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  if (waiting) console_.AppendLine(Stage("O servidor liberou o que mantinha aberto"));
}

std::string ServiceOperations::BringBackOnline() {
  // In single-user shutdown an administrator's connection made meanwhile takes the one place
  // the server leaves, and the server cannot bring the database online until it ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  for (;;) {
    try {
      backup_.BringOnline();
      return {};
    } catch (const std::exception& error) {
      if (std::chrono::steady_clock::now() >= deadline) return error.what();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

std::string ServiceOperations::Holders() {
  try {
    std::vector<std::string> others;
    {
      const auto attachment = backup_.AttachDatabase();
      others = OtherAttachments(*attachment);
    }
    if (others.empty()) return "\n(a conexão já foi encerrada)";
    std::string text;
    for (const auto& other : others) text += "\n- " + other;
    return text;
  } catch (const std::exception& error) {
    return "\n(não foi possível listar as conexões: " + std::string(error.what()) + ")";
  }
}

void ServiceOperations::RefuseWhileOthersConnected() {
  std::vector<std::string> others;
  {
    const auto attachment = backup_.AttachDatabase();
    others = OtherAttachments(*attachment);
  }
  if (others.empty()) return;
  std::string text = "O banco de dados " + backup_.Database +
                     " está em uso. Feche estas conexões e tente de novo; nada foi alterado:";
  for (const auto& other : others) text += "\n- " + other;
  throw std::runtime_error(text);
}

void ServiceOperations::ConfirmClosedToEveryone(firebird::ShutdownState state, const std::string& before,
                                                const std::string& unchanged) {
  if (state == firebird::ShutdownState::Full) return;
  console_.AppendLine(
      Stage("O banco de dados não ficou fechado a todos (shutdown " + ShutdownStateName(state) + ")"));
  throw NotShutDown("O banco de dados " + backup_.Database + " não ficou fechado a todos antes " + before +
                    ": uma conexão de administrador ocupou o lugar que o modo monousuário deixa. " +
                    unchanged + " Conexão que ocupou o banco de dados:");
}

void ServiceOperations::BackupWhileShutDown(const std::string& target, const std::string& databaseCopy,
                                            const std::string& serverVersion) {
  output_ = {};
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
  CopyDatabase(database, databaseCopy);
  console_.AppendLine(Stage("Arquivo copiado com sucesso"));
  // The backup is made from the copy, which nobody else knows: it holds exactly the database's
  // last state, which a backup of the database itself would miss when a commit slipped in
  // between the end of the service and the full shutdown.
  try {
    BackUpCopy(target, databaseCopy, serverVersion, database);
  } catch (const firebird::ServerSilent&) {
    throw;  // the service may still be reading the copy
  } catch (const std::exception&) {
    // Without its backup the copy is no way back: the database comes back online, as it was.
    RemoveFileError(databaseCopy);
    throw;
  }
  console_.AppendLine(kDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine(Stage("Deletando banco de dados"));
  ConfirmClosedToEveryone(HeldShutdownState(database), "da exclusão", "O banco de dados não foi apagado.");
  if (std::string reason; !database.Delete(reason)) {
    console_.AppendLine(Stage("Erro ao deletar banco de dados"));
    throw std::runtime_error("Não foi possível deletar o banco de dados " + databaseFile_ + ": " + reason);
  }
  console_.AppendLine(Stage("Arquivo deletado com sucesso"));
}

void ServiceOperations::BackUpCopy(const std::string& target, const std::string& databaseCopy,
                                   const std::string& serverVersion, platform::HeldFile& database) {
  firebird::BackupService copy = backup_;
  copy.Database = databaseCopy;
  BringCopyOnline(copy);
  stateIfStopped_ =
      "O banco de dados ficou fora de uso (shutdown total), inteiro, e a cópia " + databaseCopy +
      " ficou na pasta do backup, sem backup feito dela; o próximo BACKUP coloca o banco de dados "
      "de volta online.";
  {
    const auto attachment = copy.AttachDatabase();
    output_.catalog = ReadCatalog(*attachment);
  }
  LogCatalog(console_, output_.catalog);
  // The copy goes to the disk while the service reads it, after the server wrote its header.
  database.StartCopyToDisk();
  // Hashed while the service writes it, which an earlier file under its name would get into.
  RemoveFileError(target + kPartialSuffix);
  FollowedSha256 sha256(target + kPartialSuffix);
  stateIfStopped_ =
      "O banco de dados ficou fora de uso (shutdown total), inteiro, e a cópia " + databaseCopy +
      " em uso pelo serviço de backup, que pode seguir no servidor até terminar; o próximo BACKUP coloca o "
      "banco de dados de volta online.";
  copy.Backup();
  KeepBackupFile(target, serverVersion, sha256);
}

void ServiceOperations::TakeDatabaseFile(platform::HeldFile& database) {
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

firebird::ShutdownState ServiceOperations::HeldShutdownState(platform::HeldFile& database) {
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

// The record goes first: should the rename not follow, the earlier backup file no longer matches
// it, and RESTORE refuses rather than trusting it.
void ServiceOperations::KeepBackupFile(const std::string& target, const std::string& serverVersion,
                                       FollowedSha256& sha256) {
  const std::string written = target + kPartialSuffix;
  BackupRecord record{serverVersion,           text::UtcNow(),           std::nullopt, {},
                      output_.counts.Counts(), output_.catalog, backupUsers_, {}};
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(platform::ToPath(written), sizeError);
  if (sizeError) throw std::runtime_error("O arquivo de backup " + written + " não foi encontrado.");
  record.size = size;
  record.sha256 = sha256.Finish();
  std::string error;
  if (!platform::WriteFileWhole(target + ".tabelas", record.Text(), error)) {
    throw std::runtime_error("Não foi possível guardar a contagem de registros do backup.\n" + error);
  }
  std::error_code renameError;
  std::filesystem::rename(platform::ToPath(written), platform::ToPath(target), renameError);
  if (renameError) {
    throw std::runtime_error("Não foi possível dar ao arquivo de backup " + written + " o nome " + target +
                             ": " + platform::ErrorCodeText(renameError));
  }
}

// The copy carries the database's full shutdown in its header; the backup needs it online.
void ServiceOperations::BringCopyOnline(firebird::BackupService& copy) {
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

void ServiceOperations::CopyDatabase(platform::HeldFile& database, const std::string& databaseCopy) {
  console_.AppendLine(Stage("Copiando banco de dados"));
  const ProgressBarState savedBar = console_.ProgressState();
  console_.SetProgressMaximum(database.Size());
  console_.SetProgressPosition(0);
  std::string error;
  const bool copied = database.CopyTo(
      databaseCopy, [this](std::int64_t bytes) { console_.SetProgressPosition(bytes); }, error);
  console_.SetProgressMaximum(savedBar.maximum);
  console_.SetProgressPosition(savedBar.position);
  if (!copied) {
    console_.AppendLine(Stage("Erro ao copiar arquivo"));
    throw std::runtime_error("Não foi possível copiar o banco de dados para " + databaseCopy + ".\n" + error);
  }
}

void ServiceOperations::RunRestore(const MigracaoSettings& migracao) {
  try {
    RestoreSteps(migracao);
  } catch (const firebird::ServerSilent& silent) {
    console_.AppendLine(Stage("Espera pelo servidor encerrada pelo operador"));
    std::string state = "O servidor pode ter deixado um banco de dados incompleto em " + restore_.Database +
                        "; remova-o antes do próximo RESTORE.";
    if (IsLocalServer(restore_)) {
      state = Exists(restore_.Database) ? "O banco de dados incompleto " + restore_.Database +
                                              " ficou no disco; remova-o antes do próximo RESTORE."
                                        : "Não há banco de dados em " + restore_.Database + ".";
    }
    throw std::runtime_error(std::string(silent.what()) + "\n\n" + state);
  }
}

void ServiceOperations::RestoreSteps(const MigracaoSettings& migracao) {
  console_.ClearLog();
  const std::string target = migracao.Localbackup + platform::PathSeparator() + migracao.NomeBackup;
  // Hashed while the client library is copied and the window pauses; the check waits for it.
  const std::shared_future<std::string> sha256 =
      std::async(std::launch::async, [target] { return FileSha256(target); }).share();
  const std::string source =
      settings_.firebird3Client.empty() ? platform::DefaultFbClient3() : settings_.firebird3Client;
  const std::string library = platform::ClientLibraryNames().front();
  const ClientLibraryCopy copy = CopyClientLibrary(source, programFolder_, library);
  if (!copy.refused.empty()) console_.AppendLine(copy.refused);
  if (copy.refused.empty() && copy.from != source)
    console_.AppendLine("Cliente do Firebird 3.0 de " + platform::ProgramBitness() + " copiado de " +
                        copy.from);
  for (const auto& failed : copy.failed) {
    // The library's line keeps its Windows name on every platform, as operators know it.
    const std::string shown = failed == library ? "FBCLIENT.DLL" : text::AsciiUpper(failed);
    console_.AppendLine("... ERRO NA COPIA DO ARQUIVO " + shown + "...........");
  }
  console_.Pause(3000);
  CarregaVariaveis(migracao);
  restore_.Host = migracao.Host;
  restore_.Port = StrToInt(migracao.Porta);
  restore_.Database = migracao.DataBase;
  restore_.BackupFiles = {target};
  const bool local = IsLocalServer(restore_);
  const std::string serverVersion = LogServerVersion(console_, restore_);
  const std::string pending = target + kConditionsSuffix;
  if (local && platform::IsFile(pending) && Exists(restore_.Database)) {
    summary_ = {};
    summary_.passed.push_back(
        "banco de dados restaurado sem as condições de validade num RESTORE anterior, "
        "com a contagem de registros, os geradores e os índices conferidos então");
    PutConditionsBack(migracao.Localbackup, target);
    return;
  }
  summary_ = {};
  if (!RestoreMayStart(console_, restore_, serverVersion, local, summary_,
                       [&sha256] { return sha256.get(); }))
    return;
  // Conditions kept for a database that is no longer there concern no database.
  if (local) RemoveFileError(pending);
  const bool existedBefore = local && Exists(restore_.Database);
  output_ = {};
  restore_.Options = {};
  std::optional<BackupRecord> record;
  try {
    restore_.Restore();
    CheckRestoredDatabase(restore_, local);
    summary_.passed.push_back("banco de dados aberto pelo servidor, online, no formato do novo servidor");
    record = BackupRecord::Read(target + ".tabelas");
    CompareCounts(record, target);
    CompareCatalog(record);
  } catch (const std::exception& failure) {
    // Only a database this click made goes: the restore creates, and never replaces, one.
    if (existedBefore || !(output_.databaseCreated || (local && Exists(restore_.Database)))) throw;
    const std::string reason = RemoveDatabase(restore_, local);
    if (reason.empty()) {
      console_.AppendLine(Stage("Banco de dados incompleto removido"));
      // The server's refusal comes as the failure's text, from its status or its output.
      const auto refused = RefusedValues(failure.what());
      if (refused.empty()) {
        const std::string wayBack = WayBackText(migracao.Localbackup);
        if (wayBack.empty()) throw;
        throw std::runtime_error(std::string(failure.what()) +
                                 "\n\nSe este arquivo de backup não puder ser restaurado: " + wayBack);
      }
      OfferRestoreWithoutValidity(refused, migracao.Localbackup, target);
      return;
    }
    console_.AppendLine(Stage("Erro ao remover banco de dados incompleto"));
    throw std::runtime_error(std::string(failure.what()) + "\n\nO banco de dados incompleto " +
                             restore_.Database +
                             " não pôde ser removido; remova-o antes do próximo RESTORE:\n" + reason);
  }
  WarnAfterRestore(record);
  Conclude();
}

void ServiceOperations::Conclude() {
  for (const auto& line : summary_.Lines()) console_.AppendLine(line);
  console_.AppendLine(kDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine(Stage("Restore Concluido"));
  console_.MarkComplete(Operation::Restore);
}

void ServiceOperations::OfferRestoreWithoutValidity(const std::vector<RefusedValue>& refused,
                                                    const std::string& backupFolder,
                                                    const std::string& target) {
  const std::string refusal = RefusalText(refused);
  console_.AppendLine(refusal);
  const std::string question =
      refusal +
      "\n\nO RESTORE pode restaurar o banco de dados com todas as linhas, sem as condições de validade "
      "(NOT NULL das colunas e CHECK dos domínios), e listar no log as linhas a corrigir no novo banco de "
      "dados. Ele só fica concluído quando as condições forem recolocadas: depois de corrigir as linhas, "
      "clique RESTORE de novo.\n\nDeseja restaurar sem as condições de validade?";
  if (!console_.Ask(question)) {
    console_.AppendLine(Stage("Operação interrompida pelo operador; nada foi restaurado"));
    throw std::runtime_error(refusal +
                             "\n\nNada foi restaurado. Clique RESTORE de novo e responda \"Sim\" para "
                             "restaurar sem as condições de validade e corrigir as linhas no novo banco de "
                             "dados. " +
                             WayBackText(backupFolder));
  }
  console_.AppendLine(Stage("O operador decidiu restaurar sem as condições de validade"));
  const PendingConditions conditions = ConditionsOfBackup();
  // The checks before the first restore (the backup file's) still hold for this one.
  output_ = {};
  restore_.Options = {firebird::RestoreOption::NoValidity};
  const bool local = IsLocalServer(restore_);
  try {
    restore_.Restore();
    CheckRestoredDatabase(restore_, local);
    summary_.passed.push_back("banco de dados aberto pelo servidor, online, no formato do novo servidor");
    const auto record = BackupRecord::Read(target + ".tabelas");
    CompareCounts(record, target);
    CompareCatalog(record);
  } catch (const std::exception& failure) {
    if (!output_.databaseCreated && !(local && Exists(restore_.Database))) throw;
    const std::string reason = RemoveDatabase(restore_, local);
    console_.AppendLine(Stage(reason.empty() ? "Banco de dados incompleto removido"
                                             : "Erro ao remover banco de dados incompleto"));
    if (reason.empty()) throw;
    throw std::runtime_error(std::string(failure.what()) + "\n\nO banco de dados incompleto " +
                             restore_.Database +
                             " não pôde ser removido; remova-o antes do próximo RESTORE:\n" + reason);
  }
  console_.AppendLine(Stage("Banco de dados restaurado sem as condições de validade, com todas as linhas"));
  std::string error;
  if (!platform::WriteFileWhole(target + kConditionsSuffix, conditions.Text(), error))
    throw std::runtime_error("Não foi possível guardar as condições de validade em " + target +
                             kConditionsSuffix + ":\n" + error);
  PutConditionsBack(backupFolder, target);
}

PendingConditions ServiceOperations::ConditionsOfBackup() {
  firebird::RestoreService metadata = restore_;
  metadata.Database = restore_.Database + ".condicoes.tmp";
  metadata.Options = {firebird::RestoreOption::MetadataOnly};
  metadata.Verbose = false;
  metadata.OnProgress = nullptr;
  console_.AppendLine(
      Stage("Lendo as condições de validade do backup (só os metadados, em " + metadata.Database + ")"));
  const bool local = IsLocalServer(metadata);
  if (local && Exists(metadata.Database))
    throw std::runtime_error(
        "Já existe um arquivo em " + metadata.Database +
        ", onde o RESTORE lê as condições de validade do backup; remova-o e tente de novo. "
        "Nada foi restaurado.");
  PendingConditions conditions;
  std::string failure;
  try {
    metadata.Restore();
    const auto attachment = metadata.AttachDatabase();
    conditions.statements = ValidityStatements(*attachment);
    conditions.columns = NotNullColumns(*attachment);
  } catch (const std::exception& error) {
    failure = error.what();
  }
  const std::string reason = RemoveDatabase(metadata, local);
  if (!reason.empty())
    console_.AppendLine(Stage("Não foi possível remover " + metadata.Database + ": " + reason));
  if (!failure.empty())
    throw std::runtime_error(
        "Não foi possível ler as condições de validade do backup; nada foi restaurado:\n" + failure);
  return conditions;
}

void ServiceOperations::PutConditionsBack(const std::string& backupFolder, const std::string& target) {
  const std::string path = target + kConditionsSuffix;
  const auto pending = PendingConditions::Read(path);
  if (!pending) throw std::runtime_error("As condições de validade não estão mais em " + path + ".");
  CheckRestoredDatabase(restore_, IsLocalServer(restore_));
  console_.AppendLine(Stage("Recolocando as condições de validade (" +
                            std::to_string(pending->statements.size()) + ") em " + restore_.Database));
  PendingConditions remaining;
  std::vector<std::string> rows;
  {
    const auto attachment = restore_.AttachDatabase();
    for (const auto& statement : pending->statements) {
      const std::string refusal = firebird::CommittedRefusal(*attachment, statement);
      if (refusal.empty()) continue;
      remaining.statements.push_back(statement);
      std::string said = refusal;
      for (std::size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at))
        said.replace(at, 1, " - ");
      console_.AppendLine("Condição não recolocada: " + statement + " (" + said + ")");
    }
    for (const auto& column : pending->columns) {
      const std::string statement = SetNotNullStatement(column);
      if (std::find(remaining.statements.begin(), remaining.statements.end(), statement) !=
          remaining.statements.end())
        remaining.columns.push_back(column);
    }
    rows = NullRowLines(*attachment, remaining.columns);
  }
  if (remaining.statements.empty()) {
    RemoveFileError(path);
    console_.AppendLine(
        Stage("Condições de validade recolocadas: " + std::to_string(pending->statements.size())));
    summary_.passed.push_back("condições de validade recolocadas (" +
                              std::to_string(pending->statements.size()) + ")");
    WarnAfterRestore(BackupRecord::Read(target + ".tabelas"));
    Conclude();
    return;
  }
  std::string error;
  if (!platform::WriteFileWhole(path, remaining.Text(), error))
    throw std::runtime_error("Não foi possível guardar as condições de validade em " + path + ":\n" + error);
  std::string listed;
  for (const auto& line : rows) {
    console_.AppendLine("Linha a corrigir: " + line);
    listed += "\n- " + line;
  }
  throw std::runtime_error(
      "O banco de dados " + restore_.Database + " tem todas as linhas do backup, mas " +
      std::to_string(remaining.statements.size()) +
      " condição(ões) de validade ainda não valem, porque os dados não as cumprem:" + listed +
      "\n\nCorrija essas linhas no novo banco de dados (o UPDATE de cada tabela, com outro valor se o dele "
      "não "
      "servir) e clique RESTORE de novo: ele encontra o banco de dados, recoloca as condições guardadas em " +
      path + " e só então fica concluído. " + WayBackText(backupFolder));
}

void ServiceOperations::CompareCounts(const std::optional<BackupRecord>& record, const std::string& target) {
  if (!record) {
    console_.AppendLine(Stage("Contagem de registros não conferida: " + target + ".tabelas não encontrado"));
    summary_.unchecked.push_back("contagem de registros, geradores, índices e usuários (" + target +
                                 ".tabelas não encontrado)");
    return;
  }
  const TableCounts& doBackup = record->counts;
  const auto differences = CountDifferences(doBackup, output_.counts.Counts());
  if (differences.empty()) {
    std::int64_t records = 0;
    for (const auto& [table, howMany] : doBackup) records += howMany;
    const std::string counted =
        std::to_string(doBackup.size()) + " tabelas, " + std::to_string(records) + " registros";
    console_.AppendLine(Stage("Contagem de registros conferida: " + counted));
    summary_.passed.push_back("contagem de registros (" + counted +
                              ", contados pelo serviço de restore, como no BACKUP)");
    return;
  }
  for (const auto& difference : differences) console_.AppendLine(difference);
  throw std::runtime_error("Os registros restaurados não conferem com os do backup em " +
                           std::to_string(differences.size()) + " tabela(s); veja o log.");
}

void ServiceOperations::CompareCatalog(const std::optional<BackupRecord>& record) {
  if (!record || !record->catalog) {
    console_.AppendLine(Stage("Geradores e índices não conferidos: o registro do BACKUP não os tem"));
    if (record) summary_.unchecked.push_back("geradores e índices (o registro do BACKUP não os tem)");
    return;
  }
  DatabaseCatalog restored;
  {
    const auto attachment = restore_.AttachDatabase();
    restored = ReadCatalog(*attachment);
  }
  const auto failures = CatalogFailures(*record->catalog, restored);
  if (failures.empty()) {
    console_.AppendLine(
        Stage("Geradores e índices conferidos: " + std::to_string(restored.generators.size()) +
              " geradores com os valores do BACKUP, índices ativos como no BACKUP"));
    summary_.passed.push_back("geradores (" + std::to_string(restored.generators.size()) +
                              ") e índices ativos como no BACKUP");
    return;
  }
  for (const auto& failure : failures) console_.AppendLine(failure);
  throw std::runtime_error("O banco de dados restaurado não confere com o do BACKUP em " +
                           std::to_string(failures.size()) + " gerador(es) ou índice(s); veja o log.");
}

void ServiceOperations::Warn(const std::string& warning) {
  console_.AppendLine("Aviso: " + warning);
  summary_.warnings.push_back(warning);
}

// The data is whole by now: what goes wrong here is a warning, never a failure.
void ServiceOperations::WarnAfterRestore(const std::optional<BackupRecord>& record) {
  if (record && !record->users) {
    summary_.unchecked.push_back("usuários do servidor antigo (o registro do BACKUP não os tem)");
  } else if (record) {
    try {
      const auto missing = MissingUserWarnings(*record->users, restore_.UserNames());
      for (const auto& warning : missing) Warn(warning);
      if (missing.empty())
        summary_.passed.push_back("usuários do servidor antigo (" + std::to_string(record->users->size()) +
                                  ") existem no novo servidor");
    } catch (const std::exception& error) {
      summary_.unchecked.push_back("usuários do servidor antigo (" + std::string(error.what()) + ")");
    }
  }
  // What the server refuses on its own, and why: what uses it is refused too.
  std::map<DatabaseObject, std::string> reasons;
  if (record && record->catalog && !record->catalog->udfs.empty()) {
    try {
      std::vector<std::string> udfs;
      std::map<std::string, std::string> refusedUdfs;
      {
        const auto attachment = restore_.AttachDatabase();
        udfs = UdfWarnings(*attachment, refusedUdfs);
      }
      for (const auto& warning : udfs) Warn(warning);
      for (const auto& [name, refusal] : refusedUdfs) reasons[{"UDF", name}] = refusal;
      if (udfs.empty())
        summary_.passed.push_back("UDFs (" + std::to_string(record->catalog->udfs.size()) +
                                  ") com as bibliotecas no novo servidor");
    } catch (const std::exception& error) {
      summary_.unchecked.push_back("UDFs (" + std::string(error.what()) + ")");
    }
  }
  std::map<std::string, std::string> unreadable;
  std::map<DatabaseObject, std::vector<DatabaseObject>> dependents;
  try {
    std::size_t tables = 0;
    const auto attachment = restore_.AttachDatabase();
    unreadable = UnreadableTables(*attachment, tables);
    for (const auto& [table, refusal] : unreadable) reasons[{"tabela", table}] = refusal;
    std::set<DatabaseObject> refused;
    for (const auto& each : reasons) refused.insert(each.first);
    dependents = DependentsOf(*attachment, refused);
    if (unreadable.empty())
      summary_.passed.push_back("uma linha de cada tabela lida pelo novo servidor (" +
                                std::to_string(tables) + " tabela(s))");
  } catch (const std::exception& error) {
    summary_.unchecked.push_back("leitura das tabelas pelo novo servidor (" + std::string(error.what()) +
                                 ")");
  }
  CompileTrial recompiled;
  try {
    {
      const auto attachment = restore_.AttachDatabase();
      recompiled = TryCompilingSources(*attachment);
    }
    summary_.passed.push_back(CompileTrialPassed(recompiled));
  } catch (const std::exception& error) {
    summary_.unchecked.push_back("código-fonte de procedures, triggers e views (" +
                                 std::string(error.what()) + ")");
  }
  for (const auto& warning : RefusalWarnings(unreadable, dependents, reasons, recompiled, summary_.refused))
    Warn(warning);
  if (const auto warning = OldClientLoginWarning(restore_); !warning.empty()) {
    Warn(warning);
  } else {
    summary_.passed.push_back("login de um cliente Firebird 2.x (Legacy_Auth, sem criptografia) como " +
                              restore_.UserName);
  }
}

}  // namespace zelvano
