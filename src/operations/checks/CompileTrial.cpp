/*
 * Rebuilds the ALTER statements of user triggers, procedures and views from the system tables,
 * lets the server try them and words the outcome for the operator. TryCompilingSources gathers the
 * statements as Trials, hands them over in one batch and matches the answers by position.
 * ProcedureHeaders and ViewColumns supply the parameter and column lists, which the stored sources
 * lack. RefusalWarnings joins that outcome with the unreadable tables and dependents its caller
 * passes in, and CompileTrialPassed sums it up in one line.
 */
#include "operations/checks/CompileTrial.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>

#include "firebird/ReadOnlyQuery.h"
#include "firebird/SqlName.h"
#include "operations/checks/SourceWords.h"
#include "text/Text.h"

namespace zelvano::operations {

namespace {

// An object whose source the server is given, and the DDL that gives it.
struct Trial {
  DatabaseObject object;
  std::string source;
  std::string ddl;
};

void Add(std::vector<Trial>& trials, CompileTrial& result, DatabaseObject object, std::string source,
         std::string ddl) {
  // A source that is blank once trimmed cannot be tried: the object goes to `skipped`, its DDL is
  // dropped and `checked` does not count it.
  if (text::TrimBlanksAndLineEnds(source).empty()) {
    result.skipped.push_back(object.kind + " " + object.name);
    return;
  }
  trials.push_back({std::move(object), std::move(source), std::move(ddl)});
}

// Each view's columns in order, as ALTER VIEW lists them.
std::map<std::string, std::string> ViewColumns(firebird::DatabaseAttachment& attachment, int dialect) {
  std::map<std::string, std::string> columns;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select f.rdb$relation_name, f.rdb$field_name from rdb$relation_fields f join rdb$relations r on "
           "r.rdb$relation_name = f.rdb$relation_name where r.rdb$view_blr is not null and "
           "coalesce(r.rdb$system_flag, 0) = 0 order by 1, f.rdb$field_position")) {
    std::string& list = columns[firebird::CellText(row[0])];
    list += (list.empty() ? "" : ", ") + firebird::Quoted(firebird::CellText(row[1]), dialect);
  }
  return columns;
}

// The type of a parameter from its field's columns: type, sub-type, length, precision, scale,
// character length, segment length, character set, collation.
std::string BuiltInType(const firebird::Row& row, std::size_t at) {
  // Cells are counted from `at`, 9 in ProcedureHeaders and 1 in DomainsNamedAsTypes, so both
  // queries must keep these nine columns together and in this order.
  const auto number = [&](std::size_t i) { return firebird::CellInteger(row[at + i]); };
  const std::int64_t type = number(0);
  const std::int64_t subType = number(1);
  const std::int64_t scale = number(4);
  const std::string charset = firebird::CellText(row[at + 7]);
  const std::string collation = firebird::CellText(row[at + 8]);
  // NUMERIC and DECIMAL are stored as plain integers or doubles, told apart by a negative scale or
  // a sub-type, so this test must come before the switch, which would call them SMALLINT, INTEGER,
  // BIGINT or DOUBLE PRECISION.
  if ((type == 7 || type == 8 || type == 16 || type == 27) && (scale < 0 || subType > 0)) {
    // Without a stored precision the usual digits of the storage type stand in: type 8 with scale
    // -2 and sub-type 1 gives NUMERIC(9, 2).
    const std::int64_t precision = number(3) > 0 ? number(3) : type == 7 ? 4 : type == 8 ? 9 : 18;
    return std::string(subType == 2 ? "DECIMAL(" : "NUMERIC(") + std::to_string(precision) + ", " +
           std::to_string(-scale) + ")";
  }
  // The length in characters is preferred, as the field length counts bytes and is larger under a
  // multi-byte character set.
  const std::int64_t characters = number(5) > 0 ? number(5) : number(2);
  std::string text;
  switch (type) {
    case 7:
      return "SMALLINT";
    case 8:
      return "INTEGER";
    case 16:
      return "BIGINT";
    case 10:
      return "FLOAT";
    case 27:
      return "DOUBLE PRECISION";
    case 12:
      return "DATE";
    case 13:
      return "TIME";
    case 35:
      return "TIMESTAMP";
    case 23:
      return "BOOLEAN";
    case 14:
      text = "CHAR(" + std::to_string(characters) + ")";
      break;
    case 37:
      text = "VARCHAR(" + std::to_string(characters) + ")";
      break;
    case 261:
      text = "BLOB SUB_TYPE " + std::to_string(subType) + " SEGMENT SIZE " + std::to_string(number(6));
      if (subType != 1) return text;
      break;
    default:
      // An unlisted type throws instead of yielding a guess. ProcedureHeaders and
      // TryCompilingSources do not catch it, so it ends the whole trial.
      throw std::runtime_error("tipo " + std::to_string(type) + " desconhecido");
  }
  if (!charset.empty()) text += " CHARACTER SET " + charset;
  // A collation named like its character set is that set's default and needs no clause.
  if (!collation.empty() && collation != charset) text += " COLLATE " + collation;
  return text;
}

// Each domain named as a type of the new server, with its own type: a 2.x database could name a
// domain BOOLEAN, which 3.0 takes as its own type.
std::map<std::string, std::string> DomainsNamedAsTypes(firebird::DatabaseAttachment& attachment) {
  // BuiltInType reads nine cells, so the query pads the character set and collation with NULL: a
  // CHAR(1) domain comes out as "CHAR(1)", with no clause after it.
  std::map<std::string, std::string> domains;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$field_name, rdb$field_type, coalesce(rdb$field_sub_type, 0), rdb$field_length, "
           "rdb$field_precision, rdb$field_scale, rdb$character_length, rdb$segment_length, "
           "cast(null as varchar(63)), cast(null as varchar(63)) from rdb$fields where rdb$field_name = "
           "'BOOLEAN' and coalesce(rdb$system_flag, 0) = 0"))
    domains[firebird::CellText(row[0])] = BuiltInType(row, 1);
  return domains;
}

}  // namespace

// Parameters are gathered first, per procedure and direction; a second query then walks the
// procedures themselves, so that one without parameters still gets an entry, with an empty header.
std::map<std::string, std::string> ProcedureHeaders(firebird::DatabaseAttachment& attachment, int dialect) {
  std::map<std::string, std::array<std::string, 2>> lists;  // inputs, outputs
  // A parameter's own field is RDB$n; any other is a domain, taken whole or by its type alone.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select p.rdb$procedure_name, p.rdb$parameter_type, p.rdb$parameter_name, p.rdb$field_source, "
           "coalesce(p.rdb$parameter_mechanism, 0), p.rdb$relation_name, p.rdb$field_name, "
           "coalesce(p.rdb$null_flag, 0), p.rdb$default_source, f.rdb$field_type, "
           "coalesce(f.rdb$field_sub_type, 0), f.rdb$field_length, f.rdb$field_precision, "
           "f.rdb$field_scale, f.rdb$character_length, f.rdb$segment_length, s.rdb$character_set_name, "
           "c.rdb$collation_name from rdb$procedure_parameters p join rdb$procedures r on "
           "r.rdb$procedure_name = p.rdb$procedure_name and r.rdb$package_name is null join rdb$fields f "
           "on f.rdb$field_name = p.rdb$field_source left join rdb$character_sets s on "
           "s.rdb$character_set_id = f.rdb$character_set_id left join rdb$collations c on "
           "c.rdb$character_set_id = f.rdb$character_set_id and c.rdb$collation_id = "
           "coalesce(p.rdb$collation_id, f.rdb$collation_id, 0) order by 1, 2, "
           "p.rdb$parameter_number")) {
    const std::string domain = firebird::CellText(row[3]);
    const std::string table = firebird::CellText(row[5]);
    std::string type;
    // Tested first because such a parameter also has a field source, which the branches below
    // would spell out as a domain or a built-in type, losing the tie to the column.
    if (!table.empty()) {
      type = "TYPE OF COLUMN " + firebird::Quoted(table, dialect) + "." +
             firebird::Quoted(firebird::CellText(row[6]), dialect);
    } else if (domain.rfind("RDB$", 0) != 0) {
      type = (firebird::CellInteger(row[4]) == 1 ? "TYPE OF " : "") + firebird::Quoted(domain, dialect);
    } else {
      type = BuiltInType(row, 9);
    }
    std::string parameter = firebird::Quoted(firebird::CellText(row[2]), dialect) + " " + type;
    if (firebird::CellInteger(row[7]) == 1) parameter += " NOT NULL";
    // The stored default brings its own "=" or DEFAULT, so only a blank goes before it, and it
    // must follow NOT NULL: A INTEGER NOT NULL = 0.
    if (const std::string byDefault = firebird::CellText(row[8]); !byDefault.empty())
      parameter += " " + byDefault;
    // Parameter type 0 is an input and goes to the first list; the sort by parameter number keeps
    // each list in its declared order.
    std::string& list = lists[firebird::CellText(row[0])][firebird::CellInteger(row[1]) == 0 ? 0 : 1];
    list += (list.empty() ? "" : ", ") + parameter;
  }
  std::map<std::string, std::string> headers;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$procedure_name from rdb$procedures where rdb$package_name is null and "
           "coalesce(rdb$system_flag, 0) = 0")) {
    // Indexing adds a pair of empty lists for a procedure without parameters. With inputs "A
    // INTEGER" and outputs "B INTEGER" the header is "(A INTEGER) RETURNS (B INTEGER)"; with
    // outputs alone it starts at RETURNS.
    const auto& [inputs, outputs] = lists[firebird::CellText(row[0])];
    std::string header = inputs.empty() ? "" : "(" + inputs + ")";
    if (!outputs.empty()) header += std::string(header.empty() ? "" : " ") + "RETURNS (" + outputs + ")";
    headers[firebird::CellText(row[0])] = header;
  }
  return headers;
}

CompileTrial TryCompilingSources(firebird::DatabaseAttachment& attachment) {
  CompileTrial result;
  // The sources are read as the database's own dialect reads them.
  const auto dialect = static_cast<int>(firebird::CellInteger(
      firebird::ReadOnlyQuery(attachment, "select mon$sql_dialect from mon$database").at(0).at(0)));
  std::vector<Trial> trials;
  // A check constraint's triggers are the constraint's own, altered only with it.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select t.rdb$trigger_name, t.rdb$trigger_source from rdb$triggers t where "
           "coalesce(t.rdb$system_flag, 0) = 0 and not exists (select 1 from rdb$check_constraints c "
           "where c.rdb$trigger_name = t.rdb$trigger_name) order by 1")) {
    const std::string name = firebird::CellText(row[0]);
    const std::string source = firebird::CellText(row[1]);
    // A trigger's stored source brings its own AS, while those of procedures and views start after
    // it and get one added below.
    Add(trials, result, {"trigger", name}, source,
        "alter trigger " + firebird::Quoted(name, dialect) + " " + source);
  }
  auto headers = ProcedureHeaders(attachment, dialect);
  for (const auto& row :
       firebird::ReadOnlyQuery(attachment,
                               "select rdb$procedure_name, rdb$procedure_source from rdb$procedures where "
                               "rdb$package_name is null and coalesce(rdb$system_flag, 0) = 0 order by 1")) {
    const std::string name = firebird::CellText(row[0]);
    const std::string source = firebird::CellText(row[1]);
    Add(trials, result, {"procedure", name}, source,
        "alter procedure " + firebird::Quoted(name, dialect) + " " + headers[name] + " as " + source);
  }
  auto columns = ViewColumns(attachment, dialect);
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$relation_name, rdb$view_source from rdb$relations where rdb$view_blr is not null "
           "and coalesce(rdb$system_flag, 0) = 0 order by 1")) {
    const std::string name = firebird::CellText(row[0]);
    const std::string source = firebird::CellText(row[1]);
    // The columns are listed by name because the select may yield expressions with none of their
    // own, and ALTER VIEW replaces the whole definition.
    Add(trials, result, {"view", name}, source,
        "alter view " + firebird::Quoted(name, dialect) + " (" + columns[name] + ") as " + source);
  }
  std::vector<std::string> ddls;
  for (const auto& each : trials) ddls.push_back(each.ddl);
  // `refusals` must hold one text per statement in the same order, empty when the server took it:
  // the loop below pairs refusals[i] with trials[i].
  const auto refusals = firebird::TrialRun(attachment, dialect).Refusals(ddls);
  const auto domains = DomainsNamedAsTypes(attachment);
  result.checked = static_cast<int>(trials.size());
  for (std::size_t i = 0; i < trials.size(); ++i) {
    const Trial& each = trials[i];
    std::string refusal = refusals[i];
    if (refusal.empty()) {
      // Only accepted sources are searched: a refused one already has its warning. A source that
      // uses BOOLEAN where the database has a CHAR(1) domain of that name is noted as "BOOLEAN
      // (CHAR(1))".
      for (const auto& word : ReservedWordsInSource(each.source)) {
        if (const auto domain = domains.find(word); domain != domains.end())
          result.retyped[each.object] = word + " (" + domain->second + ")";
      }
      continue;
    }
    std::replace(refusal.begin(), refusal.end(), '\n', ' ');
    result.refusals[each.object] = refusal;
  }
  return result;
}

std::vector<std::string> RefusalWarnings(
    const std::map<std::string, std::string>& unreadable,
    const std::map<DatabaseObject, std::vector<DatabaseObject>>& dependents,
    const std::map<DatabaseObject, std::string>& reasons, const CompileTrial& recompiled,
    std::vector<std::string>& refused) {
  std::vector<std::string> warnings;
  // Spells out the chain through which an object reaches the refused one, one ", que usa ..." per
  // link; an object with no entry in `dependents` gets nothing.
  const auto way = [&](const DatabaseObject& object) {
    std::string text;
    if (const auto chain = dependents.find(object); chain != dependents.end())
      for (const auto& used : chain->second) text += ", que usa " + used.WithArticle();
    return text;
  };
  for (const auto& [table, refusal] : unreadable) {
    const DatabaseObject object{"tabela", table};
    refused.push_back(object.kind + " " + table);
    warnings.push_back("O novo servidor não lê " + object.WithArticle() + way(object) + " (" + refusal +
                       "): os registros foram restaurados, mas nada que use a tabela funciona nele");
  }
  // A table the server read is no way to a refusal, whatever it uses: the read says it works.
  const auto read = [&](const DatabaseObject& object) {
    return object.kind == "tabela" && !unreadable.count(object.name);
  };
  // Objects warned about here, so that the last loop does not warn again about their source.
  std::set<DatabaseObject> named;
  for (const auto& [object, chain] : dependents) {
    if (object.kind == "UDF" || object.kind == "tabela" || std::any_of(chain.begin(), chain.end(), read))
      continue;
    std::string refusal;
    // The object's own refusal says most; failing that, the reason of the chain's last object, the
    // refused one, is used. Chains must not be empty, as back() needs an element.
    if (const auto own = recompiled.refusals.find(object); own != recompiled.refusals.end()) {
      refusal = own->second;
    } else if (const auto reason = reasons.find(chain.back()); reason != reasons.end()) {
      refusal = reason->second;
    }
    named.insert(object);
    refused.push_back(object.kind + " " + object.name);
    warnings.push_back("O novo servidor recusa " + object.WithArticle() + way(object) +
                       (refusal.empty() ? "" : " (" + refusal + ")"));
  }
  // These objects and those of the next loop still run from their compiled form, so they get a
  // warning but do not enter `refused`.
  for (const auto& [object, type] : recompiled.retyped) {
    // Cuts "BOOLEAN (CHAR(1))" at the first blank, leaving "BOOLEAN".
    const std::string word = type.substr(0, type.find(' '));
    warnings.push_back("O código-fonte d" + object.WithArticle() +
                       " compila no novo servidor, mas falha ao executar depois de um ALTER: nele " + word +
                       " é o tipo " + word + ", e não o domínio " + type +
                       " do servidor antigo, e um valor que não seja TRUE nem FALSE dá \"conversion error\"; "
                       "troque no código " +
                       word + " por um domínio de outro nome antes de alterar o objeto");
  }
  for (const auto& [object, refusal] : recompiled.refusals) {
    if (named.count(object)) continue;
    warnings.push_back("O novo servidor não compila o código-fonte d" + object.WithArticle() + " (" +
                       refusal + "); um ALTER deste código falhará: corrija-o antes de alterar o objeto");
  }
  return warnings;
}

std::string CompileTrialPassed(const CompileTrial& result) {
  std::string text = "código-fonte de procedures, triggers e views tentado no novo servidor (" +
                     std::to_string(result.checked) + " objeto(s), " +
                     std::to_string(result.refusals.size()) + " recusado(s)";
  // The first skipped object brings the lead-in and the rest a comma: "(12 objeto(s), 1
  // recusado(s); sem código-fonte no banco: procedure P, view V)".
  for (std::size_t i = 0; i < result.skipped.size(); ++i)
    text += (i ? ", " : "; sem código-fonte no banco: ") + result.skipped[i];
  return text + ")";
}

}  // namespace zelvano::operations
