/*
 * Runs a table of SQL texts through ReservedWordsInSource and compares the reserved words it
 * finds. Words come back in upper case, in order of appearance and once each, so "Boolean,
 * boolean" gives one BOOLEAN.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/checks/SourceWords.h"

using namespace zelvano;
using namespace zelvano::operations;

// Unterminated strings, comments and quoted names swallow the rest of the text without an error.
// SIMILAR is passed over when the whole word TO follows, even on the next line, but "similar top"
// still reports it.
TEST(ReservedWordsInSourceTest, onlyUnquotedWordsOutsideCommentsAndStrings) {
  const struct {
    std::string source;
    std::vector<std::string> words;
  } kCases[] = {
      {"select row from t", {"ROW"}},
      {"select t.Row, c.offset from t", {"ROW", "OFFSET"}},
      {"select \"ROW\" from t", {}},
      {"select \"A\"\"ROW\" from t where x = 'it''s row'", {}},
      {"select 'row' || 'offset' from rdb$database", {}},
      {"select 1 from t -- row offset\nwhere over = 1", {"OVER"}},
      {"select 1 /* return\nrow */ from t", {}},
      {"begin x = row_count; y = my_row; z = row1; end", {}},
      {"begin if (inserting) then return; end", {"INSERTING", "RETURN"}},
      {"select rdb$record_version, Boolean, boolean from t", {"RDB$RECORD_VERSION", "BOOLEAN"}},
      {"select 1e5, ÇROW, ROWÇ from t",
       {}},  // a name does not start inside a number or a letter beyond ASCII
      {"select x from t where y = 'unterminated row", {}},
      {"select x /* unterminated row", {}},
      {"select \"unterminated row", {}},
      {"select 1 from t where x similar to '[0-9]*' or y Similar\n  TO 'a'", {}},
      {"select similar, x similar top from t", {"SIMILAR"}},
      {"", {}},
  };
  for (const auto& each : kCases) {
    EXPECT_EQ(ReservedWordsInSource(each.source), each.words) << each.source;
  }
}
