#pragma once
// Fetches a small text (a signature) into memory, with the same connection rules as the
// download component.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace zelvano {

// The body of a 200 answer; nullopt for any other status, a failed transfer, or a body longer
// than `maxBytes`.
std::optional<std::string> FetchText(const std::string& url, std::size_t maxBytes,
                                     std::chrono::seconds silenceLimit);

}  // namespace zelvano
