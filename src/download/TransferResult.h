#pragma once
// How a transfer ended, in the terms the operations act on: only a complete one brings a file;
// an unreachable server or an error status means there is no new file; anything else failed.

#include <string>

namespace zelvano::download {

enum class TransferEnd {
  Complete,     // the whole file arrived (for a download: verified and in place)
  Unreachable,  // no connection to the server could be made
  ErrorStatus,  // the server responded with an error status (4xx, 5xx): it has no file for us
  Failed,       // the transfer ended before the whole file arrived, or the response was unusable
  Refused,      // the whole file arrived but failed verification, and was removed
};

// The reason of a transfer the operator ended.
inline const char* const kCancelledByOperator = "download cancelado pelo operador";

struct TransferResult {
  TransferEnd end = TransferEnd::Complete;
  // Why it did not complete, in Portuguese for the operations log; empty when complete.
  std::string reason;
};

}  // namespace zelvano::download
