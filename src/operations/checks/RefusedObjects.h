#pragma once
// What of a restored database the new server refuses to run: the tables it cannot read, and,
// through RDB$DEPENDENCIES, every table, view, procedure and trigger that uses something refused.
// The restore loads everything as it was; the refusal comes only when the object is used.

#include <compare>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::operations {

// An object of the database as the warnings name it.
struct DatabaseObject {
  std::string kind;  // "tabela", "view", "procedure", "trigger", "UDF"
  std::string name;
  auto operator<=>(const DatabaseObject&) const = default;
  // "a tabela CLIENTES", "o trigger T_CLIENTES"
  std::string WithArticle() const;
};

// Each user table (views aside) whose first row the server does not read, with the server's
// message: a computed column that calls a function the server refuses makes the whole table
// unreadable. `checked` gets how many tables were read.
std::map<std::string, std::string> UnreadableTables(firebird::DatabaseAttachment& attachment,
                                                    std::size_t& checked);

// Each table, view, procedure and trigger that uses one of `refused`, directly or through other
// objects, with the objects in between and the refused one last ("V_V" -> {view V, tabela T});
// a refused one is there too when it uses another refused one.
// A computed column's use is its table's (or view's); a trigger uses its table.
std::map<DatabaseObject, std::vector<DatabaseObject>> DependentsOf(firebird::DatabaseAttachment& attachment,
                                                                   const std::set<DatabaseObject>& refused);

}  // namespace zelvano::operations
