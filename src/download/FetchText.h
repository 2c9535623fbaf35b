#pragma once
// Fetches a small text (a signature) into memory, with the same connection rules as the
// download component and, besides, a limit on its size and on the time the whole fetch takes.

#include <chrono>
#include <cstddef>
#include <string>

#include "download/TransferResult.h"

namespace zelvano::download {

struct FetchedText {
  TransferResult result;
  std::string text;  // the body of a 200 response, when the result is complete
};

// Anything but a whole 200 response of at most `maxBytes`, received within `timeLimit`, is not
// complete.
FetchedText FetchText(const std::string& url, std::size_t maxBytes, std::chrono::seconds silenceLimit,
                      std::chrono::seconds timeLimit);

}  // namespace zelvano::download
