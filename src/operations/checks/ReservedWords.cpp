/*
 * Holds the word list and looks a stored name up in it. The list is built once and shared by
 * reference, and the look-up trims the name's trailing blanks before comparing it whole.
 */
#include "operations/checks/ReservedWords.h"

#include <algorithm>

namespace zelvano::operations {

// The vector is a function-local static, built on the first call, so the reference stays good
// until the program ends. Its views point at string literals, which live as long.
const std::vector<std::string_view>& ReservedSinceFirebird3() {
  // Firebird 3.0's release notes, "Newly reserved words". SIMILAR and SQLSTATE became reserved
  // in 2.5, so a database that comes from 2.0 or 2.1 may still use them.
  static const std::vector<std::string_view> kWords = {"BOOLEAN",
                                                       "CORR",
                                                       "COVAR_POP",
                                                       "COVAR_SAMP",
                                                       "DELETING",
                                                       "DETERMINISTIC",
                                                       "FALSE",
                                                       "INSERTING",
                                                       "OFFSET",
                                                       "OVER",
                                                       "RDB$RECORD_VERSION",
                                                       "REGR_AVGX",
                                                       "REGR_AVGY",
                                                       "REGR_COUNT",
                                                       "REGR_INTERCEPT",
                                                       "REGR_R2",
                                                       "REGR_SLOPE",
                                                       "REGR_SXX",
                                                       "REGR_SXY",
                                                       "REGR_SYY",
                                                       "RETURN",
                                                       "ROW",
                                                       "SCROLL",
                                                       "SIMILAR",
                                                       "SQLSTATE",
                                                       "STDDEV_POP",
                                                       "STDDEV_SAMP",
                                                       "TRUE",
                                                       "UNKNOWN",
                                                       "UPDATING",
                                                       "VAR_POP",
                                                       "VAR_SAMP"};
  return kWords;
}

// The comparison is exact and minds case, so a name created in quotes as "Row" does not match ROW,
// and neither does a longer name that merely contains a word.
bool IsReservedSinceFirebird3(std::string_view name) {
  const auto end = name.find_last_not_of(' ');
  // Only trailing blanks go: for "ROW   " the last other character is at 2, and substr(0, 3)
  // leaves "ROW". An empty or all-blank name becomes empty and matches nothing.
  name = end == std::string_view::npos ? std::string_view() : name.substr(0, end + 1);
  const auto& words = ReservedSinceFirebird3();
  // A linear search, so the list does not depend on being kept sorted.
  return std::find(words.begin(), words.end(), name) != words.end();
}

}  // namespace zelvano::operations
