#pragma once
// Room on a file system for what an operation is about to write, and how the operator is
// told when it is short.

#include <cstdint>
#include <optional>
#include <string>

namespace zelvano::operations {

// Free bytes for an unprivileged writer on the file system of `folder` (or of its nearest
// existing parent); nothing when it cannot be told (a folder on another machine).
std::optional<std::uint64_t> FreeBytes(const std::string& folder);

// The question to ask when `needed` bytes do not fit in `free` on the file system of `folder`;
// empty when they fit.
std::string RoomQuestion(const std::string& folder, std::uint64_t needed, std::uint64_t free);

}  // namespace zelvano::operations
