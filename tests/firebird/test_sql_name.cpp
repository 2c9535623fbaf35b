/*
 * Checks the SQL text Quoted makes of a name in dialects 3 and 1: one loop runs a table of cases,
 * then a call without a dialect checks the default.
 */
#include <gtest/gtest.h>

#include <string>

#include "firebird/SqlName.h"

using zelvano::firebird::Quoted;

namespace {

struct NameCase {
  const char* scenario;
  std::string name;
  int dialect;
  std::string expected;
};

TEST(SqlName, quotedAsTheServerReadsItBack_orAsItIsInDialectOne) {
  // In dialect 3 a name of two quotes comes out as six: each is doubled, making four, and one more
  // encloses each end.
  const NameCase cases[] = {
      {"plain name", "CLIENTES", 3, "\"CLIENTES\""},
      {"lower case and a blank kept", "Nota fiscal", 3, "\"Nota fiscal\""},
      {"a quote inside is doubled", "A\"B", 3, "\"A\"\"B\""},
      {"only quotes", "\"\"", 3, "\"\"\"\"\"\""},
      {"bytes above 127 as they are", "A\xC3\x87\xC3\x83O", 3, "\"A\xC3\x87\xC3\x83O\""},
      {"dialect 1 takes \"...\" as a string: left as it is", "CLIENTES", 1, "CLIENTES"},
      {"dialect 1 keeps a quote inside as it is", "A\"B", 1, "A\"B"},
  };
  for (const auto& test : cases) EXPECT_EQ(Quoted(test.name, test.dialect), test.expected) << test.scenario;
  EXPECT_EQ(Quoted("CLIENTES"), "\"CLIENTES\"") << "dialect 3 unless told";
}

}  // namespace
