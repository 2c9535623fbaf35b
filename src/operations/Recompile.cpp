/*
 * Tries the stored source of each user trigger and view on the server by building an ALTER
 * statement from it. RecompileSources gathers the rows and Check sorts each object into skipped,
 * accepted or warned; RecompilePassed turns the counts into one line of text. A refusal becomes a
 * warning and does not stop the objects after it.
 */
#include "operations/Recompile.h"

#include <algorithm>
#include <map>

#include "firebird/ReadOnlyQuery.h"

namespace zelvano {

namespace {

// `object`: "do trigger T", as the warning reads.
void Check(firebird::DatabaseAttachment& attachment, RecompileResult& result, const std::string& object,
           const std::string& source, const std::string& ddl) {
  // Source that is missing or only white space leaves nothing to compile, so the object is listed
  // as skipped and not counted as checked.
  if (source.find_first_not_of(" \t\r\n") == std::string::npos) {
    // Drops the three characters of "do " or "da ": "do trigger T" is listed as "trigger T".
    result.skipped.push_back(object.substr(3));
    return;
  }
  ++result.checked;
  std::string refusal = firebird::RolledBackRefusal(attachment, ddl);
  if (refusal.empty()) return;
  // The server's message may span lines; the warning has to stay on one.
  std::replace(refusal.begin(), refusal.end(), '\n', ' ');
  result.warnings.push_back("O novo servidor não compila o código-fonte " + object + " (" + refusal +
                            "); o que foi restaurado funciona, mas corrija o código antes de alterá-lo");
}

// Each view's columns in order, as ALTER VIEW lists them.
std::map<std::string, std::string> ViewColumns(firebird::DatabaseAttachment& attachment) {
  std::map<std::string, std::string> columns;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select f.rdb$relation_name, f.rdb$field_name from rdb$relation_fields f join rdb$relations r on "
           "r.rdb$relation_name = f.rdb$relation_name where r.rdb$view_blr is not null and "
           "coalesce(r.rdb$system_flag, 0) = 0 order by 1, f.rdb$field_position")) {
    std::string& list = columns[firebird::CellText(row[0])];
    // Rows arrive in field order, so ID and NOME build up to "ID", "NOME", each in its quotes.
    list += (list.empty() ? "" : ", ") + Quoted(firebird::CellText(row[1]));
  }
  return columns;
}

}  // namespace

// Doubles quotes inside the name, so A"B becomes "A""B" and cannot end the identifier early;
// quoting also keeps the case of the name.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

RecompileResult RecompileSources(firebird::DatabaseAttachment& attachment) {
  RecompileResult result;
  // A check constraint's triggers are the constraint's own, altered only with it.
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select t.rdb$trigger_name, t.rdb$trigger_source from rdb$triggers t where "
           "coalesce(t.rdb$system_flag, 0) = 0 and not exists (select 1 from rdb$check_constraints c "
           "where c.rdb$trigger_name = t.rdb$trigger_name) order by 1")) {
    const std::string name = firebird::CellText(row[0]);
    const std::string source = firebird::CellText(row[1]);
    Check(attachment, result, "do trigger " + name, source, "alter trigger " + Quoted(name) + " " + source);
  }
  auto columns = ViewColumns(attachment);
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select rdb$relation_name, rdb$view_source from rdb$relations where rdb$view_blr is not null "
           "and coalesce(rdb$system_flag, 0) = 0 order by 1")) {
    const std::string name = firebird::CellText(row[0]);
    const std::string source = firebird::CellText(row[1]);
    // The stored source is only the view's SELECT, so the column list has to be put back in front
    // of it.
    Check(attachment, result, "da view " + name, source,
          "alter view " + Quoted(name) + " (" + columns[name] + ") as " + source);
  }
  return result;
}

std::string RecompilePassed(const RecompileResult& result) {
  std::string text = "código-fonte de triggers e views compilado pelo novo servidor (" +
                     std::to_string(result.checked) + " objeto(s), " +
                     std::to_string(result.warnings.size()) + " recusado(s)";
  // The first skipped object brings the heading, later ones a comma. With 12 checked, 1 refused
  // and trigger T skipped, the brackets hold "12 objeto(s), 1 recusado(s); sem código-fonte no
  // banco: trigger T".
  for (std::size_t i = 0; i < result.skipped.size(); ++i)
    text += (i ? ", " : "; sem código-fonte no banco: ") + result.skipped[i];
  return text + ")";
}

}  // namespace zelvano
