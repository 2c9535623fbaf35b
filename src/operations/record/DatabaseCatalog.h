#pragma once
// What a database holds besides its records, as BACKUP finds it and RESTORE proves it: the
// generators with their values, the indices with their state, the UDF declarations with their
// libraries, the names of procedures, triggers and views, and the default character set.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano::operations {

struct IndexState {
  std::string table;
  bool active = true;
  bool operator==(const IndexState&) const = default;
};

struct UdfDeclaration {
  std::string module;
  std::string entryPoint;
  bool operator==(const UdfDeclaration&) const = default;
};

struct DatabaseCatalog {
  std::map<std::string, std::int64_t> generators;
  std::map<std::string, IndexState> indices;
  std::map<std::string, UdfDeclaration> udfs;
  std::vector<std::string> procedures;
  std::vector<std::string> triggers;
  std::vector<std::string> views;
  std::string characterSet;
  bool operator==(const DatabaseCatalog&) const = default;
};

// The user objects of the database (system objects left out); the queries work on 2.x and 3.0.
DatabaseCatalog ReadCatalog(firebird::DatabaseAttachment& attachment);
// Its external functions, by name: what ReadCatalog gives as `udfs`.
std::map<std::string, UdfDeclaration> ReadUdfDeclarations(firebird::DatabaseAttachment& attachment);

// One line per generator whose value differs from the backup's or that is missing, and per index
// active at the backup that is inactive or missing after the restore; empty when all agree.
std::vector<std::string> CatalogFailures(const DatabaseCatalog& backedUp, const DatabaseCatalog& restored);

}  // namespace zelvano::operations
