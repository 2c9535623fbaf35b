#pragma once
// The log's stage line: each step of an operation names itself between runs of dots.

#include <string>

namespace zelvano::operations {

// The line of dots that closes an operation's steps, before its last stage.
inline constexpr const char* kClosingDots = ".........................................................";

inline std::string Stage(const std::string& text) { return "............" + text + ".................."; }

}  // namespace zelvano::operations
