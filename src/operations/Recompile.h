#pragma once
// Whether the new server compiles each procedure, trigger and view of a restored database from its
// own source: each one's DDL rebuilt from the system tables and run in a transaction that is
// rolled back, so nothing changes. The restore itself loads the compiled form and never the
// source, so a source the new server refuses goes unnoticed until someone alters the object.

#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"

namespace zelvano {

struct RecompileResult {
  int checked = 0;                    // objects whose source the server was given
  std::vector<std::string> skipped;   // "trigger T", without a source kept in the database
  std::vector<std::string> warnings;  // one per object refused, with the server's refusal
};

RecompileResult RecompileSources(firebird::DatabaseAttachment& attachment);

// The summary's line: how many were given to the server, how many it refused, which had no source.
std::string RecompilePassed(const RecompileResult& result);

// `name` as a quoted identifier.
std::string Quoted(const std::string& name);

}  // namespace zelvano
