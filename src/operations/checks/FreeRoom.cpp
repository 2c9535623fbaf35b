#include "operations/checks/FreeRoom.h"

#include <cstdio>
#include <filesystem>

#include "platform/Files.h"

namespace zelvano {

std::string FormatBytes(std::uint64_t bytes) {
  constexpr double kMega = 1024.0 * 1024.0;
  constexpr double kGiga = kMega * 1024.0;
  char text[32];
  if (bytes < static_cast<std::uint64_t>(kGiga)) {
    const auto mega = static_cast<unsigned long long>((static_cast<double>(bytes) + kMega - 1) / kMega);
    std::snprintf(text, sizeof text, "%llu MB", mega);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / kGiga);
    for (char* c = text; *c; ++c) {
      if (*c == '.') *c = ',';
    }
  }
  return text;
}

std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
  std::error_code error;
  auto path = platform::ToPath(folder);
  // A folder that BACKUP is about to create: its parent's file system is the one that counts.
  while (!path.empty() && !std::filesystem::exists(path, error)) {
    if (path == path.parent_path()) return std::nullopt;
    path = path.parent_path();
  }
  if (path.empty()) return std::nullopt;
  const auto space = std::filesystem::space(path, error);
  if (error) return std::nullopt;
  return space.available;
}

std::string RoomQuestion(const std::string& folder, std::uint64_t needed, std::uint64_t free) {
  if (needed <= free) return {};
  return "Pode faltar espaço em " + folder + ": são necessários cerca de " + FormatBytes(needed) + " e há " +
         FormatBytes(free) + " livres.\n\nDeseja continuar assim mesmo?";
}

}  // namespace zelvano
