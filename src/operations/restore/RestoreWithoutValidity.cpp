// RESTORE's way on past data the new server's validity conditions refuse: every row restored
// without them, the rows to mend listed, and the conditions put back on a later click.

#include <algorithm>
#include <stdexcept>

#include "firebird/ReadOnlyQuery.h"
#include "operations/PathChecks.h"
#include "operations/StageLine.h"
#include "operations/checks/NotNullData.h"
#include "operations/restore/RestoreOperation.h"
#include "operations/restore/RestoredDatabase.h"

namespace zelvano::operations {

// Asks the operator, reads the conditions out of a metadata-only copy of the backup, restores the
// data with NoValidity, and saves the conditions to files_.Conditions(). That file carries the
// state between clicks: PutConditionsBack reads it, runs its statements, and either rewrites it
// with the refused ones and throws, or removes it and concludes. The conditions are read before
// the data restore, so a backup whose conditions cannot be read leaves no database without them.
void RestoreOperation::OfferRestoreWithoutValidity(const std::vector<RefusedValue>& refused) {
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
                             WayBackText(files_.folder));
  }
  console_.AppendLine(Stage("O operador decidiu restaurar sem as condições de validade"));
  const PendingConditions conditions = ConditionsOfBackup();
  // The checks before the first restore (the backup file's) still hold for this one.
  try {
    (void)RestoreAndCompare({firebird::RestoreOption::NoValidity});
  } catch (const std::exception& failure) {
    // The first restore's database, if any, was removed before the question.
    if (!MadeByThisClick(false)) throw;
    RemoveIncomplete(failure);
    throw;
  }
  console_.AppendLine(Stage("Banco de dados restaurado sem as condições de validade, com todas as linhas"));
  std::string error;
  // Saved before the first attempt because PutConditionsBack takes the conditions from this file,
  // not from memory.
  if (!platform::WriteFileWhole(files_.Conditions(), conditions.Text(), error))
    throw std::runtime_error("Não foi possível guardar as condições de validade em " + files_.Conditions() +
                             ":\n" + error);
  // Tried on this same click: conditions that no row breaks go back now, and refused ones end it
  // with the exception that lists the rows.
  PutConditionsBack();
}

// Restores the metadata into a scratch database beside the target, queries that, and tries to
// remove it whether or not the reading worked.
PendingConditions RestoreOperation::ConditionsOfBackup() {
  // A copy, so the new path, options and callback do not reach the restore_ that later restores
  // the data.
  firebird::RestoreService metadata = restore_;
  metadata.Database = restore_.Database + ".condicoes.tmp";
  metadata.Options = {firebird::RestoreOption::MetadataOnly};
  // Its lines are not shown, only read for whether the server made the copy.
  bool created = false;
  metadata.Verbose = true;
  // Once true it stays true, so a restore that fails after creating the database still gets its
  // copy removed.
  metadata.OnProgress = [&created](const std::string& line) {
    created = created || SaysDatabaseCreated(line);
  };
  console_.AppendLine(
      Stage("Lendo as condições de validade do backup (só os metadados, em " + metadata.Database + ")"));
  // With the name known to be free, a local file found there after the restore can be taken for
  // this one's and removed.
  if (local_ && Exists(metadata.Database))
    throw std::runtime_error(
        "Já existe um arquivo em " + metadata.Database +
        ", onde o RESTORE lê as condições de validade do backup; remova-o e tente de novo. "
        "Nada foi restaurado.");
  PendingConditions conditions;
  std::string failure;
  try {
    metadata.Restore();
    created = true;
    const auto attachment = metadata.AttachDatabase();
    conditions.statements = ValidityStatements(*attachment);
    conditions.columns = NotNullColumns(*attachment);
  } catch (const std::exception& error) {
    // Kept instead of thrown so that the removal below still runs; by then the attachment has
    // closed with the try block.
    failure = error.what();
  }
  if (created || (local_ && Exists(metadata.Database))) {
    if (const text::Refusal refusal = RemoveDatabase(metadata, local_))
      console_.AppendLine(Stage("Não foi possível remover " + metadata.Database + ": " + refusal.Why()));
  }
  if (!failure.empty())
    throw std::runtime_error(
        "Não foi possível ler as condições de validade do backup; nada foi restaurado:\n" + failure);
  return conditions;
}

// Each completed run leaves in the file just what the server still refuses. With 5 saved and 2
// refused, the file shrinks to 2 and the next click tries those alone. Returns normally only when
// none is refused.
void RestoreOperation::PutConditionsBack() {
  const std::string path = files_.Conditions();
  const auto pending = PendingConditions::Read(path);
  if (!pending) throw std::runtime_error("As condições de validade não estão mais em " + path + ".");
  CheckRestoredDatabase(restore_, local_);
  console_.AppendLine(Stage("Recolocando as condições de validade (" +
                            std::to_string(pending->statements.size()) + ") em " + restore_.Database));
  PendingConditions remaining;
  std::vector<std::string> rows;
  {
    const auto attachment = restore_.AttachDatabase();
    for (const auto& statement : pending->statements) {
      // An empty text means the statement was accepted. A refusal does not stop the loop, so one
      // bad column does not hold back the other conditions.
      const std::string refusal = firebird::CommittedRefusal(*attachment, statement);
      if (refusal.empty()) continue;
      remaining.statements.push_back(statement);
      std::string said = refusal;
      // Keeps the refusal on one log line: two lines "a" and "b" become "a - b". The replacement
      // holds no line break, so searching again from the same place ends.
      for (std::size_t at = said.find('\n'); at != std::string::npos; at = said.find('\n', at))
        said.replace(at, 1, " - ");
      console_.AppendLine("Condição não recolocada: " + statement + " (" + said + ")");
    }
    for (const auto& column : pending->columns) {
      // A column is matched to its refused statement by the text, so SetNotNullStatement must give
      // exactly what was saved; otherwise the column's rows go unlisted.
      const std::string statement = SetNotNullStatement(column);
      if (std::find(remaining.statements.begin(), remaining.statements.end(), statement) !=
          remaining.statements.end())
        remaining.columns.push_back(column);
    }
    rows = NullRowLines(*attachment, remaining.columns);
  }
  if (remaining.statements.empty()) {
    RemoveLeftover(console_, path);
    console_.AppendLine(
        Stage("Condições de validade recolocadas: " + std::to_string(pending->statements.size())));
    summary_.passed.push_back("condições de validade recolocadas (" +
                              std::to_string(pending->statements.size()) + ")");
    WarnAfterRestore(BackupRecord::Read(files_.Record()));
    Conclude();
    return;
  }
  std::string error;
  // Written before the throw below, so the next click starts from the shorter list.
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
      path + " e só então fica concluído. " + WayBackText(files_.folder));
}

}  // namespace zelvano::operations
