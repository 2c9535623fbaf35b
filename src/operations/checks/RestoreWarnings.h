#pragma once
// What RESTORE warns about once the data is whole: what Firebird 3.0 did not carry over or will
// refuse to the business system. Warnings do not make the restore fail; the closing summary
// lists them by name.

#include <map>
#include <string>
#include <vector>

#include "firebird/FirebirdService.h"

namespace zelvano::operations {

// The client settings of a Firebird 2.x client: the legacy login, no wire encryption.
extern const char* const kOldClientConfig;
// The lines of the new server's firebird.conf that let a Firebird 2.x client in, one a line.
extern const char* const kOldClientServerConfig;

// One warning per user recorded at BACKUP that is not among `present`, with the command that
// creates it for the legacy user manager, which a 2.x client logs in through; the password is
// left for the operator to choose.
std::vector<std::string> MissingUserWarnings(const std::vector<std::string>& recorded,
                                             const std::vector<std::string>& present);

// One warning per external function of the database that the server cannot compile a call to
// (its library missing from the UDF folder, or not allowed by UdfAccess). Nothing is run.
// `refused` gets each one's name and the server's refusal.
std::vector<std::string> UdfWarnings(firebird::DatabaseAttachment& attachment,
                                     std::map<std::string, std::string>& refused);

// Attaches to `service.Database` as its user the way a 2.x client does. Empty when the server
// lets it in; otherwise what a real 2.x client is told then, what the new server's firebird.conf
// needs, and the server's refusal of the imitation; a server given up on (ServerSilent) is said so.
std::string OldClientLoginWarning(firebird::FirebirdService& service);

// The checks RESTORE made and how each ended.
struct RestoreSummary {
  std::vector<std::string> passed;
  std::vector<std::string> unchecked;
  std::vector<std::string> warnings;
  // What the new server refuses to run ("tabela CLIENTES"): the business system fails on them.
  std::vector<std::string> refused;
  // The closing block of the log: a heading, then one line per check and per warning.
  std::vector<std::string> Lines() const;
};

}  // namespace zelvano::operations
