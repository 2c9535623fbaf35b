/*
 * Reads a database's user objects from the system tables through read-only queries and compares
 * two such readings. ReadCatalog fills the catalog one kind at a time and leaves the external
 * functions to ReadUdfDeclarations, which can also be called alone. CatalogFailures needs no
 * connection: it takes the backup's catalog as the reference and looks up each of its generators
 * and active indices in the restored one.
 */
#include "operations/record/DatabaseCatalog.h"

#include "firebird/ReadOnlyQuery.h"
#include "firebird/SqlName.h"

namespace zelvano::operations {

namespace {

// Takes the first column of each row, so the name must come first in the query. The callers that
// fill lists sort by it, which matters because two catalogs compare their lists element by
// element.
std::vector<std::string> Names(firebird::DatabaseAttachment& attachment, const std::string& sql) {
  std::vector<std::string> names;
  for (const auto& row : firebird::ReadOnlyQuery(attachment, sql))
    names.push_back(firebird::CellText(row[0]));
  return names;
}

}  // namespace

DatabaseCatalog ReadCatalog(firebird::DatabaseAttachment& attachment) {
  DatabaseCatalog catalog;
  // A null system flag counts as 0 here, so an object without the flag is treated as the user's.
  for (const auto& name : Names(attachment,
                                "select rdb$generator_name from rdb$generators where "
                                "coalesce(rdb$system_flag, 0) = 0 order by 1")) {
    // gen_id with a step of 0 returns the current value and leaves it unchanged; any other step
    // would move the generator. The name is part of the SQL text, because an identifier cannot be
    // passed as a parameter, and so it is quoted.
    const auto rows = firebird::ReadOnlyQuery(
        attachment, "select gen_id(" + firebird::Quoted(name) + ", 0) from rdb$database");
    catalog.generators[name] = rows.empty() ? 0 : firebird::CellInteger(rows[0][0]);
  }
  // The column says "inactive", so the sense is turned round: 0 or null gives active = true, 1
  // gives false.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$index_name, rdb$relation_name, coalesce(rdb$index_inactive, 0) from rdb$indices "
           "where coalesce(rdb$system_flag, 0) = 0 order by 1")) {
    catalog.indices[firebird::CellText(row[0])] = {firebird::CellText(row[1]),
                                                   firebird::CellInteger(row[2]) == 0};
  }
  catalog.udfs = ReadUdfDeclarations(attachment);
  catalog.procedures = Names(attachment,
                             "select rdb$procedure_name from rdb$procedures where "
                             "coalesce(rdb$system_flag, 0) = 0 order by 1");
  catalog.triggers = Names(attachment,
                           "select rdb$trigger_name from rdb$triggers where "
                           "coalesce(rdb$system_flag, 0) = 0 order by 1");
  // Views share rdb$relations with the tables; only a view has a view_blr.
  catalog.views = Names(attachment,
                        "select rdb$relation_name from rdb$relations where rdb$view_blr is not null and "
                        "coalesce(rdb$system_flag, 0) = 0 order by 1");
  const auto charset = Names(attachment, "select rdb$character_set_name from rdb$database");
  catalog.characterSet = charset.empty() ? std::string() : charset.front();
  return catalog;
}

std::map<std::string, UdfDeclaration> ReadUdfDeclarations(firebird::DatabaseAttachment& attachment) {
  std::map<std::string, UdfDeclaration> udfs;
  // Only external functions name a library; 3.0 keeps its PSQL functions in the same table.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$function_name, rdb$module_name, rdb$entrypoint from rdb$functions where "
           "rdb$module_name is not null and coalesce(rdb$system_flag, 0) = 0 order by 1")) {
    udfs[firebird::CellText(row[0])] = {firebird::CellText(row[1]), firebird::CellText(row[2])};
  }
  return udfs;
}

// Runs from the backup to the restored database only, so a generator or index that exists just in
// the restored one gives no line. UDFs, procedures, triggers, views and the character set are not
// compared here. A generator at 5 in the backup and 7 after the restore gives one line with both
// values.
std::vector<std::string> CatalogFailures(const DatabaseCatalog& backedUp, const DatabaseCatalog& restored) {
  std::vector<std::string> failures;
  for (const auto& [name, value] : backedUp.generators) {
    const auto found = restored.generators.find(name);
    if (found == restored.generators.end()) {
      failures.push_back("Gerador " + name + ": valor " + std::to_string(value) +
                         " no backup, ausente no banco restaurado");
    } else if (found->second != value) {
      failures.push_back("Gerador " + name + ": valor " + std::to_string(value) + " no backup, " +
                         std::to_string(found->second) + " depois do RESTORE");
    }
  }
  for (const auto& [name, state] : backedUp.indices) {
    // An index already inactive at the backup is not required afterwards, whether it is missing,
    // inactive or active.
    if (!state.active) continue;
    const auto found = restored.indices.find(name);
    if (found == restored.indices.end()) {
      failures.push_back("Índice " + name + " da tabela " + state.table +
                         ": ativo no backup, ausente no banco restaurado");
    } else if (!found->second.active) {
      failures.push_back("Índice " + name + " da tabela " + state.table +
                         ": ativo no backup, inativo depois do RESTORE");
    }
  }
  return failures;
}

}  // namespace zelvano::operations
