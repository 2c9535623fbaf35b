/*
 * Measures the room left where an operation will write and words the question for the operator
 * when it looks short.
 */
#include "operations/checks/FreeRoom.h"

#include <filesystem>

#include "operations/ByteAmount.h"
#include "platform/Files.h"

namespace zelvano::operations {

std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
  std::error_code error;
  auto path = platform::ToPath(folder);
  // A folder that BACKUP is about to create: its parent's file system is the one that counts.
  while (!path.empty() && !std::filesystem::exists(path, error)) {
    // A root is its own parent, so a missing drive ends here instead of looping forever.
    if (path == path.parent_path()) return std::nullopt;
    path = path.parent_path();
  }
  // A relative path with no existing part runs out of parents, so no amount can be told.
  if (path.empty()) return std::nullopt;
  const auto space = std::filesystem::space(path, error);
  if (error) return std::nullopt;
  return space.available;
}

namespace {
std::string Amount(std::uint64_t bytes) { return ByteAmount(static_cast<double>(bytes)); }
}  // namespace

std::string RoomQuestion(const std::string& folder, std::uint64_t needed, std::uint64_t free) {
  if (needed <= free) return {};
  return "Pode faltar espaço em " + folder + ": são necessários cerca de " + Amount(needed) + " e há " +
         Amount(free) + " livres.\n\nDeseja continuar assim mesmo?";
}

}  // namespace zelvano::operations
