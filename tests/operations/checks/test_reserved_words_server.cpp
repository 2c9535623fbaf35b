// The table of newly reserved words checked against the real Firebird 3.0 server: each word
// must be refused as an unquoted column name.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "operations/checks/ReservedWords.h"
#include "platform/Files.h"
#include "support/FirebirdTestServer.h"
#include "support/RaisedError.h"

namespace zelvano::test {

using namespace operations;
namespace {

class ReservedWordsOnServer : public FirebirdTest {};

TEST_F(ReservedWordsOnServer, everyWordOfTheTableIsReservedByTheThreeZeroServer) {
  const std::string database = platform::FromPath(serverFolder_.Path() / "PALAVRAS.FDB");
  CreateDatabase(database);
  for (const auto word : ReservedSinceFirebird3()) {
    const auto refused = RaisedError<std::runtime_error>(
        [&] { Isql(database, "create table PALAVRA (a integer, " + std::string(word) + " integer);"); });
    if (refused.empty()) {
      ADD_FAILURE() << word << " is not reserved: its table was made";
      Isql(database, "drop table PALAVRA;");
      continue;
    }
    EXPECT_NE(refused.find("Token unknown"), std::string::npos) << refused;
  }
}

}  // namespace
}  // namespace zelvano::test
