/*
 * Writes names as SQL identifiers: in dialect 3, A"B becomes "A""B", so a quote cannot end the
 * name early.
 */
#include "firebird/SqlName.h"

namespace zelvano::firebird {

std::string Quoted(const std::string& name, int dialect) {
  if (dialect < 3) return name;
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace zelvano::firebird
