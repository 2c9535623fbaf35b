#pragma once
// What a download reports while it runs, to the operation that shows it: the status of the
// connection and the progress of the transfer. The transfer raises them; Download hands them on.

#include <cstdint>
#include <functional>

namespace zelvano::download {

enum class THookSocketReason { HR_Connect, HR_ReadCount, HR_SocketClose };

// HR_Connect when a connection attempt ends (also a failed one). HR_ReadCount once, at the first
// bytes of the body: the size of the whole file (the bytes already in ".part" plus the size the
// server announced; -1 when the server announced none) and the bytes already in ".part".
// HR_SocketClose after the transfer, once the file is in place.
using HookStatus =
    std::function<void(THookSocketReason reason, std::int64_t bytesToDownload, std::int64_t bytesDownloaded)>;

// After every read of at most 10000 bytes: the size of the whole file as above and the bytes
// received so far, counted from those already in ".part".
using HookMonitor = std::function<void(std::int64_t bytesToDownload, std::int64_t bytesDownloaded)>;

}  // namespace zelvano::download
