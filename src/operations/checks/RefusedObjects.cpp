#include "operations/checks/RefusedObjects.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>

#include "firebird/ReadOnlyQuery.h"
#include "firebird/SqlName.h"

namespace zelvano::operations {

std::string DatabaseObject::WithArticle() const {
  return (kind == "trigger" ? "o " : "a ") + kind + " " + name;
}

std::map<std::string, std::string> UnreadableTables(firebird::DatabaseAttachment& attachment,
                                                    std::size_t& checked) {
  std::map<std::string, std::string> unreadable;
  checked = 0;
  for (const auto& row : firebird::ReadOnlyQuery(attachment,
                                                 "select rdb$relation_name from rdb$relations where "
                                                 "rdb$view_blr is null and coalesce(rdb$system_flag, 0) = 0 "
                                                 "order by 1")) {
    const std::string table = firebird::CellText(row[0]);
    ++checked;
    // Every column, computed ones too, of one row: the cheapest read that evaluates them all.
    std::string refusal =
        firebird::FirstRowRefusal(attachment, "select first 1 * from " + firebird::Quoted(table));
    if (refusal.empty()) continue;
    std::replace(refusal.begin(), refusal.end(), '\n', ' ');
    unreadable[table] = refusal;
  }
  return unreadable;
}

std::map<DatabaseObject, std::vector<DatabaseObject>> DependentsOf(firebird::DatabaseAttachment& attachment,
                                                                   const std::set<DatabaseObject>& refused) {
  std::set<std::string> views;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment, "select rdb$relation_name from rdb$relations where rdb$view_blr is not null"))
    views.insert(firebird::CellText(row[0]));
  // RDB$DEPENDENCIES' object types: 0 table, 1 view, 2 trigger, 3 computed column, 5 procedure,
  // 15 external function; the others (domains, indices, exceptions...) are left out.
  const auto object = [&](const std::string& name, std::int64_t type) -> std::optional<DatabaseObject> {
    switch (type) {
      case 0:
      case 1:
        return DatabaseObject{views.count(name) ? "view" : "tabela", name};
      case 2:
        return DatabaseObject{"trigger", name};
      case 5:
        return DatabaseObject{"procedure", name};
      case 15:
        return DatabaseObject{"UDF", name};
      default:
        return std::nullopt;
    }
  };
  // Who uses each object. A computed column is its relation's own field (no base field); a view
  // column that only reads it has one.
  std::map<DatabaseObject, std::set<DatabaseObject>> users;
  for (const auto& row : firebird::ReadOnlyQuery(
           attachment,
           "select d.rdb$dependent_name, d.rdb$dependent_type, d.rdb$depended_on_name, "
           "d.rdb$depended_on_type, "
           "(select first 1 f.rdb$relation_name from rdb$relation_fields f where f.rdb$field_source = "
           "d.rdb$dependent_name and f.rdb$base_field is null) from rdb$dependencies d union all select "
           "rdb$trigger_name, 2, rdb$relation_name, 0, null from rdb$triggers where rdb$relation_name is not "
           "null and coalesce(rdb$system_flag, 0) = 0")) {
    std::int64_t type = firebird::CellInteger(row[1]);
    std::string name = firebird::CellText(row[0]);
    if (type == 3) {
      name = firebird::CellText(row[4]);
      type = 0;
      if (name.empty()) continue;
    }
    const auto user = object(name, type);
    const auto used = object(firebird::CellText(row[2]), firebird::CellInteger(row[3]));
    if (user && used && *user != *used) users[*used].insert(*user);
  }
  // Breadth first from the refused ones: each object gets its shortest way to one of them; a
  // refused one that uses another refused one gets that way too (a table through its UDF).
  std::map<DatabaseObject, std::vector<DatabaseObject>> dependents;
  std::deque<DatabaseObject> next(refused.begin(), refused.end());
  while (!next.empty()) {
    const DatabaseObject used = next.front();
    next.pop_front();
    const auto way = dependents.find(used);
    for (const auto& user : users[used]) {
      if (dependents.count(user)) continue;
      std::vector<DatabaseObject> chain = {used};
      if (way != dependents.end()) chain.insert(chain.end(), way->second.begin(), way->second.end());
      if (std::find(chain.begin(), chain.end(), user) != chain.end()) continue;
      dependents[user] = std::move(chain);
      // A refused one is on its way already.
      if (!refused.count(user)) next.push_back(user);
    }
  }
  return dependents;
}

}  // namespace zelvano::operations
