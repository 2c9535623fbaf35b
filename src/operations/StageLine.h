#pragma once
// The log's stage line: each step of an operation names itself between runs of dots.

#include <string>

namespace zelvano {

inline std::string Stage(const std::string& text) { return "............" + text + ".................."; }

}  // namespace zelvano
