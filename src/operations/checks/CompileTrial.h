#pragma once
// Whether the new server compiles each procedure, trigger and view of a restored database from its
// own source: each one's DDL rebuilt from the system tables and run in a transaction that is
// prepared (the server compiles then what the change touches) and rolled back, so nothing changes. The
// restore itself loads the compiled form and never the source, so a source the new server refuses goes
// unnoticed until someone alters the object.

#include <map>
#include <string>
#include <vector>

#include "firebird/DatabaseAttachment.h"
#include "operations/checks/RefusedObjects.h"

namespace zelvano::operations {

struct CompileTrial {
  int checked = 0;                                 // objects whose source the server was given
  std::vector<std::string> skipped;                // "procedure P", without a source kept in the database
  std::map<DatabaseObject, std::string> refusals;  // each object refused, with the server's refusal
  // Each object whose source compiles with a domain's name taken as the new server's own type:
  // "BOOLEAN (CHAR(1))".
  std::map<DatabaseObject, std::string> retyped;
};

CompileTrial TryCompilingSources(firebird::DatabaseAttachment& attachment);

// One warning per object the server refuses to run or compile: `unreadable` tables (name, the
// server's message), `dependents` (from DependentsOf) with the message of the object's own
// refusal, or else of the refused one it uses (`reasons`), and each other object whose source
// the server refused. `refused` gets the objects the business system cannot use.
std::vector<std::string> RefusalWarnings(
    const std::map<std::string, std::string>& unreadable,
    const std::map<DatabaseObject, std::vector<DatabaseObject>>& dependents,
    const std::map<DatabaseObject, std::string>& reasons, const CompileTrial& recompiled,
    std::vector<std::string>& refused);

// The summary's line: how many were given to the server, how many it refused, which had no source.
std::string CompileTrialPassed(const CompileTrial& result);

// Each procedure's parameters as ALTER PROCEDURE takes them: "(A INTEGER, ...) RETURNS (...)",
// rebuilt from RDB$PROCEDURE_PARAMETERS and their fields. Packaged procedures are the package's.
std::map<std::string, std::string> ProcedureHeaders(firebird::DatabaseAttachment& attachment,
                                                    int dialect = 3);

}  // namespace zelvano::operations
