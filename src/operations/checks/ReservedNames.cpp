/*
 * Walks a fixed table of system-table queries, one per kind of object, and turns every row whose
 * name is a reserved word into one text for the operator. The queries leave out system objects,
 * and IsReservedSinceFirebird3 decides on the name. The result follows the order of the table,
 * then each query's own ORDER BY.
 */
#include "operations/checks/ReservedNames.h"

#include "firebird/ReadOnlyQuery.h"
#include "operations/checks/ReservedWords.h"

namespace zelvano::operations {

namespace {

// One query per kind: the name, then (where the object belongs to another) its owner's name.
struct ObjectKind {
  const char* kind;
  const char* sql;
};

// ReservedNamesIn reads the cells by position: the first column must be the object's name, and a
// second one, where selected, its owner's.
const ObjectKind kKinds[] = {
    {"tabela",
     "select rdb$relation_name from rdb$relations where rdb$view_blr is null and "
     "coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"view",
     "select rdb$relation_name from rdb$relations where rdb$view_blr is not null and "
     "coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"coluna",
     "select rdb$field_name, rdb$relation_name from rdb$relation_fields where "
     "coalesce(rdb$system_flag, 0) = 0 order by 2, 1"},
    {"procedure",
     "select rdb$procedure_name from rdb$procedures where coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"parâmetro",
     "select rdb$parameter_name, rdb$procedure_name from rdb$procedure_parameters where "
     "coalesce(rdb$system_flag, 0) = 0 order by 2, 1"},
    {"trigger",
     "select rdb$trigger_name from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"generator",
     "select rdb$generator_name from rdb$generators where coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"exceção",
     "select rdb$exception_name from rdb$exceptions where coalesce(rdb$system_flag, 0) = 0 order by 1"},
    {"domínio", "select rdb$field_name from rdb$fields where coalesce(rdb$system_flag, 0) = 0 order by 1"},
};

}  // namespace

std::vector<std::string> ReservedNamesIn(firebird::DatabaseAttachment& attachment) {
  std::vector<std::string> found;
  for (const auto& kind : kKinds) {
    for (const auto& row : firebird::ReadOnlyQuery(attachment, kind.sql)) {
      const std::string name = firebird::CellText(row[0]);
      if (!IsReservedSinceFirebird3(name)) continue;
      // The width of the row tells whether there is an owner: one cell gives "view SCROLL", two
      // give "parâmetro P.ROW".
      const std::string owner = row.size() > 1 ? firebird::CellText(row[1]) + "." : std::string();
      found.push_back(std::string(kind.kind) + " " + owner + name);
    }
  }
  return found;
}

}  // namespace zelvano::operations
