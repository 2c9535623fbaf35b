/*
 * Carries one RESTORE click from the copy of the client library to the completed mark. Steps fills
 * restore_ from the settings, then either puts back conditions kept by an earlier click or runs
 * the service and compares its result with the BACKUP record. Meanwhile the handler set in the
 * constructor gathers counts_ and databaseCreated_ from the service's lines, and another thread
 * hashes the backup file for sha256_. A difference found by RestoreAndCompare makes Steps remove a
 * database this click made, whereas WarnAfterRestore adds its findings to summary_, which Conclude
 * writes to the log.
 */
#include "operations/restore/RestoreOperation.h"

#include <future>
#include <map>
#include <set>
#include <stdexcept>

#include "download/FileDigest.h"
#include "operations/PathChecks.h"
#include "operations/StageLine.h"
#include "operations/checks/CompileTrial.h"
#include "operations/checks/RefusedObjects.h"
#include "operations/checks/ServiceChecks.h"
#include "operations/restore/ClientLibraryCopy.h"
#include "operations/restore/RestoredDatabase.h"
#include "platform/Libraries.h"
#include "settings/StrToInt.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

// A check after the restore that cannot be made is said as not checked, never as a failure: the
// data is whole by then.
template <class Check>
void CheckOrSayUnchecked(RestoreSummary& summary, const std::string& what, Check&& check) {
  try {
    check();
  } catch (const std::exception& error) {
    // Lines the check added to the summary before it threw stay there, next to this one.
    summary.unchecked.push_back(what + " (" + error.what() + ")");
  }
}

}  // namespace

RestoreOperation::RestoreOperation(ServiceContext& context)
    : context_(context), console_(context.console), restore_(context.clientLibraryLoader) {
  // The handler holds this object's address, so the operation must stay in place for as long as
  // restore_ can report a line. Once set, databaseCreated_ stays true until RestoreAndCompare
  // clears it for the next action.
  context_.Configure(restore_, [this](const std::string& line) {
    counts_.Note(line);
    databaseCreated_ = databaseCreated_ || SaysDatabaseCreated(line);
  });
}

void RestoreOperation::Run(const settings::MigracaoSettings& migracao) {
  // The hash begun at the click ends on this thread, however the click ends.
  struct WaitForHash {
    std::shared_future<std::string>& hash;
    // Giving up the last shared_future of a std::async task blocks until the task ends. Being
    // declared before the try block, this object waits only after the silence message has been
    // built, and no hash thread outlives the click.
    ~WaitForHash() { hash = {}; }
  } waitForHash{sha256_};
  try {
    Steps(migracao);
  } catch (const firebird::ServerSilent& silent) {
    // On a remote server the disk cannot be looked at from here, so the text says only that a
    // database may be there; on a local one Exists settles which of the two sentences is true.
    std::string state = "O servidor pode ter deixado um banco de dados incompleto em " + restore_.Database +
                        "; remova-o antes do próximo RESTORE.";
    if (IsLocalServer(restore_)) {
      state = Exists(restore_.Database) ? "O banco de dados incompleto " + restore_.Database +
                                              " ficou no disco; remova-o antes do próximo RESTORE."
                                        : "Não há banco de dados em " + restore_.Database + ".";
    }
    throw StoppedOnSilence(console_, silent, state);
  }
}

void RestoreOperation::Steps(const settings::MigracaoSettings& migracao) {
  console_.ClearLog();
  files_ = BackupFolder(migracao.Localbackup, migracao.NomeBackup);
  // Hashed from the click on, while the client library is copied, the window pauses and the
  // service reads the file; nothing restored from it is kept before the hash is proven.
  sha256_ = std::async(std::launch::async, [target = files_.target] {
              // The path is captured by value, so the thread reads no member of the operation. An
              // exception from the hash is held in the future and comes out at the get() in
              // ProveBackupFile.
              return download::FileSha256(target);
            }).share();
  proofLeft_ = {};
  // The copy comes before the server is asked for its version, so that the new client is in place
  // when it is needed; a copy that fails is logged and does not end the click.
  PlaceClientLibrary();
  console_.Pause(3000);
  restore_.Protocol = ProtocolFor(migracao);
  restore_.Host = migracao.Host;
  restore_.Port = settings::StrToInt(migracao.Porta);
  restore_.Database = migracao.DataBase;
  restore_.BackupFiles = {files_.target};
  // Has to follow the assignments above, because IsLocalServer judges by the route held in
  // restore_.
  local_ = IsLocalServer(restore_);
  const std::string serverVersion = LogServerVersion(console_, restore_);
  summary_ = {};
  // All three must hold. With the conditions file but no database, the click goes on as an
  // ordinary restore and the file is removed below.
  if (local_ && platform::IsFile(files_.Conditions()) && Exists(restore_.Database)) {
    summary_.passed.push_back(
        "banco de dados restaurado sem as condições de validade num RESTORE anterior, "
        "com a contagem de registros, os geradores e os índices conferidos então");
    PutConditionsBack();
    return;
  }
  if (!RestoreMayStart(console_, restore_, serverVersion, local_, summary_, proofLeft_)) return;
  // Conditions kept for a database that is no longer there concern no database.
  if (const text::Refusal refusal = local_ ? RemoveFile(files_.Conditions()) : text::Refusal()) {
    throw std::runtime_error("Não foi possível remover " + files_.Conditions() +
                             ", de um RESTORE anterior: " + refusal.Why() + ". Nada foi restaurado.");
  }
  // Taken before the service runs, since afterwards a database found at the target could be either
  // the old one or the new. For a remote server it is false, and MadeByThisClick then rests on the
  // service's own line.
  const bool existedBefore = local_ && Exists(restore_.Database);
  std::optional<BackupRecord> record;
  try {
    record = RestoreAndCompare({});
  } catch (const BackupFileUnproven& unproven) {
    // Decided before the removal, after which Exists would no longer find the database; the
    // message below needs the same answer.
    const bool made = MadeByThisClick(existedBefore);
    if (made) RemoveIncomplete(unproven);
    throw std::runtime_error(std::string(unproven.what()) +
                             (made ? " O banco de dados restaurado dele foi removido." : "") +
                             " Nada foi restaurado. " + WayBackText(files_.folder));
  } catch (const std::exception& failure) {
    // The bare throw keeps the exception's type, so a ServerSilent that comes this way still
    // reaches its handler in Run.
    if (!MadeByThisClick(existedBefore)) throw;
    // Removal comes before the offer below: it throws when the database cannot be removed, so the
    // second restore is not offered while the first one's database is still at the target.
    RemoveIncomplete(failure);
    // The server's refusal comes as the failure's text, from its status or its output.
    const auto refused = RefusedValues(failure.what());
    if (!refused.empty()) {
      OfferRestoreWithoutValidity(refused);
      return;
    }
    const std::string wayBack = WayBackText(files_.folder);
    if (wayBack.empty()) throw;
    throw std::runtime_error(std::string(failure.what()) +
                             "\n\nSe este arquivo de backup não puder ser restaurado: " + wayBack);
  }
  // Outside the try block, so an exception from the warnings does not lead to the removal of a
  // database that has passed the comparisons.
  WarnAfterRestore(record);
  Conclude();
}

void RestoreOperation::PlaceClientLibrary() {
  const std::string source = context_.settings.firebird3Client.empty() ? platform::DefaultFbClient3()
                                                                       : context_.settings.firebird3Client;
  const std::string library = platform::ClientLibraryNames().front();
  const ClientLibraryCopy copy = CopyClientLibrary(source, context_.programFolder, library);
  if (!copy.refused.empty()) console_.AppendLine(copy.refused);
  // The two paths differ when the requested library was of another bitness and the one in its
  // WOW64 folder was taken, which the operator would not otherwise learn.
  if (copy.refused.empty() && copy.from != source)
    console_.AppendLine("Cliente do Firebird 3.0 de " + platform::ProgramBitness() + " copiado de " +
                        copy.from);
  for (const auto& failed : copy.failed) {
    // The library's line keeps its Windows name on every platform, as operators know it.
    const std::string shown = failed == library ? "FBCLIENT.DLL" : text::AsciiUpper(failed);
    console_.AppendLine("... ERRO NA COPIA DO ARQUIVO " + shown + "...........");
  }
}

std::optional<BackupRecord> RestoreOperation::RestoreAndCompare(
    std::vector<firebird::RestoreOption> options) {
  // Both are filled by the constructor's handler while Restore runs. Left over from an earlier
  // action, the counts would be compared with the wrong restore and the flag would claim a
  // database this one never made.
  counts_ = {};
  databaseCreated_ = false;
  restore_.Options = std::move(options);
  try {
    restore_.Restore();
  } catch (const firebird::ServerSilent&) {
    // Passed on unchanged, without waiting for the hash or putting a verdict on the file in place
    // of the silence.
    throw;
  } catch (const std::exception&) {
    // A backup file that is not BACKUP's is why its restore failed, whatever the server says.
    ProveBackupFile();
    throw;
  }
  // The proof comes before the database is examined, so a wrong backup file is reported as such
  // and not as a difference in counts or catalog.
  ProveBackupFile();
  CheckRestoredDatabase(restore_, local_);
  summary_.passed.push_back("banco de dados aberto pelo servidor, online, no formato do novo servidor");
  auto record = BackupRecord::Read(files_.Record());
  CompareCounts(record);
  CompareCatalog(record);
  return record;
}

void RestoreOperation::ProveBackupFile() {
  // The qualifier is needed because the member of the same name hides the free function. The
  // lambda puts off the wait for the hash until it is called, and a shared_future allows get()
  // again if a second restore in the same click needs the proof.
  operations::ProveBackupFile(
      console_, files_.target, proofLeft_, [this] { return sha256_.get(); }, summary_);
}

// Either sign is enough: the service's line, or on a local server the database itself. With a
// remote server and no such line the answer is false, and the database is left alone.
bool RestoreOperation::MadeByThisClick(bool existedBefore) const {
  // The restore creates, and never replaces, a database.
  return !existedBefore && (databaseCreated_ || (local_ && Exists(restore_.Database)));
}

void RestoreOperation::RemoveIncomplete(const std::exception& failure) {
  // A refusal converts to true when the removal failed. The text of the first failure leads the
  // new message, so the cause of the failed restore is not lost behind the failed removal.
  if (const text::Refusal refusal = RemoveDatabase(restore_, local_)) {
    console_.AppendLine(Stage("Erro ao remover banco de dados incompleto"));
    throw std::runtime_error(std::string(failure.what()) + "\n\nO banco de dados incompleto " +
                             restore_.Database +
                             " não pôde ser removido; remova-o antes do próximo RESTORE:\n" + refusal.Why());
  }
  console_.AppendLine(Stage("Banco de dados incompleto removido"));
}

void RestoreOperation::CompareCounts(const std::optional<BackupRecord>& record) {
  // Without a record there is nothing to compare with, so the restore stands and the summary lists
  // the counts as unchecked.
  if (!record) {
    console_.AppendLine(Stage("Contagem de registros não conferida: " + files_.Record() + " não encontrado"));
    summary_.unchecked.push_back("contagem de registros, geradores, índices e usuários (" + files_.Record() +
                                 " não encontrado)");
    return;
  }
  const TableCounts& backedUp = record->counts;
  const auto differences = CountDifferences(backedUp, counts_.Counts());
  if (differences.empty()) {
    // With 10 records in one table and 25 in another, the line reads "2 tabelas, 35 registros".
    std::int64_t records = 0;
    for (const auto& [table, howMany] : backedUp) records += howMany;
    const std::string counted =
        std::to_string(backedUp.size()) + " tabelas, " + std::to_string(records) + " registros";
    console_.AppendLine(Stage("Contagem de registros conferida: " + counted));
    summary_.passed.push_back("contagem de registros (" + counted +
                              ", contados pelo serviço de restore, como no BACKUP)");
    return;
  }
  // Every difference is logged before the throw, whose message gives only how many there are.
  for (const auto& difference : differences) console_.AppendLine(difference);
  throw std::runtime_error("Os registros restaurados não conferem com os do backup em " +
                           std::to_string(differences.size()) + " tabela(s); veja o log.");
}

void RestoreOperation::CompareCatalog(const std::optional<BackupRecord>& record) {
  if (!record || !record->catalog) {
    console_.AppendLine(Stage("Geradores e índices não conferidos: o registro do BACKUP não os tem"));
    // When there is no record at all, CompareCounts has already listed generators and indices as
    // unchecked, and a second entry would repeat it.
    if (record) summary_.unchecked.push_back("geradores e índices (o registro do BACKUP não os tem)");
    return;
  }
  const DatabaseCatalog restored = firebird::ReadDatabase(restore_, ReadCatalog);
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

void RestoreOperation::WarnAfterRestore(const std::optional<BackupRecord>& record) {
  // With no record neither branch runs, as CompareCounts has already named the users among what
  // was not checked.
  if (record && !record->users) {
    summary_.unchecked.push_back("usuários do servidor antigo (o registro do BACKUP não os tem)");
  } else if (record) {
    CheckOrSayUnchecked(summary_, "usuários do servidor antigo", [&] {
      const auto missing = MissingUserWarnings(*record->users, restore_.UserNames());
      for (const auto& warning : missing) Warn(warning);
      if (missing.empty())
        summary_.passed.push_back("usuários do servidor antigo (" + std::to_string(record->users->size()) +
                                  ") existem no novo servidor");
    });
  }
  // What the server refuses on its own, and why: what uses it is refused too.
  std::map<DatabaseObject, std::string> reasons;
  if (record && record->catalog && !record->catalog->udfs.empty()) {
    CheckOrSayUnchecked(summary_, "UDFs", [&] {
      std::map<std::string, std::string> refusedUdfs;
      const auto udfs = firebird::ReadDatabase(restore_, [&](firebird::DatabaseAttachment& attachment) {
        return UdfWarnings(attachment, refusedUdfs);
      });
      for (const auto& warning : udfs) Warn(warning);
      // Refused UDFs go into reasons before the tables are read, because the search for dependents
      // below starts from everything in that map.
      for (const auto& [name, refusal] : refusedUdfs) reasons[{"UDF", name}] = refusal;
      if (udfs.empty())
        summary_.passed.push_back("UDFs (" + std::to_string(record->catalog->udfs.size()) +
                                  ") com as bibliotecas no novo servidor");
    });
  }
  // Both maps live outside the lambda, so tables already found unreadable are still reported if
  // the search for their dependents then throws.
  std::map<std::string, std::string> unreadable;
  std::map<DatabaseObject, std::vector<DatabaseObject>> dependents;
  CheckOrSayUnchecked(summary_, "leitura das tabelas pelo novo servidor", [&] {
    std::size_t tables = 0;
    const auto attachment = restore_.AttachDatabase();
    unreadable = UnreadableTables(*attachment, tables);
    for (const auto& [table, refusal] : unreadable) reasons[{"tabela", table}] = refusal;
    std::set<DatabaseObject> refused;
    // Only the objects are passed on, refused UDFs and unreadable tables alike; a procedure using
    // a refused UDF can thus be traced to that UDF's reason.
    for (const auto& each : reasons) refused.insert(each.first);
    dependents = DependentsOf(*attachment, refused);
    if (unreadable.empty())
      summary_.passed.push_back("uma linha de cada tabela lida pelo novo servidor (" +
                                std::to_string(tables) + " tabela(s))");
  });
  // Stays default-constructed if the trial cannot be made, and RefusalWarnings below then works
  // from the tables, dependents and reasons alone.
  CompileTrial trial;
  CheckOrSayUnchecked(summary_, "código-fonte de procedures, triggers e views", [&] {
    trial = firebird::ReadDatabase(restore_, TryCompilingSources);
    summary_.passed.push_back(CompileTrialPassed(trial));
  });
  for (const auto& warning : RefusalWarnings(unreadable, dependents, reasons, trial, summary_.refused))
    Warn(warning);
  if (const auto warning = OldClientLoginWarning(restore_); !warning.empty()) {
    Warn(warning);
  } else {
    summary_.passed.push_back("login de um cliente Firebird 2.x (Legacy_Auth, sem criptografia) como " +
                              restore_.UserName);
  }
}

void RestoreOperation::Warn(const std::string& warning) {
  console_.AppendLine("Aviso: " + warning);
  summary_.warnings.push_back(warning);
}

void RestoreOperation::Conclude() {
  for (const auto& line : summary_.Lines()) console_.AppendLine(line);
  console_.AppendLine(kClosingDots);
  for (int i = 0; i < 3; ++i) console_.AppendLine("");
  console_.AppendLine(Stage("Restore Concluido"));
  // Marked last, so an exception in any earlier step leaves the operation without its completed
  // mark.
  console_.MarkComplete(Operation::Restore);
}

}  // namespace zelvano::operations
