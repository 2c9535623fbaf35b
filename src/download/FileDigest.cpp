/*
 * Computes SHA-256 either in one pass over a finished file or on a background thread that reads a
 * file while it grows. The constructor starts that thread only if nothing was under the path yet;
 * Finish or the destructor sets a flag under the mutex, wakes the thread and joins it. Finish then
 * trusts the running hash only if the thread reached the end and the file's size equals the bytes
 * hashed, and otherwise hashes the file again.
 */
#include "download/FileDigest.h"

#include <sodium.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/Files.h"

namespace zelvano::download {

namespace {

void StartSodium() {
  if (sodium_init() < 0) throw std::runtime_error("Não foi possível iniciar a biblioteca libsodium");
}

// Finalizes the state, which must not be updated or finalized again without a new init.
std::string Hex(crypto_hash_sha256_state& state) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  char hex[2 * crypto_hash_sha256_BYTES + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

void Update(crypto_hash_sha256_state& state, const std::vector<char>& block, std::streamsize count) {
  crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.data()),
                            static_cast<unsigned long long>(count));
}

constexpr std::size_t kBlock = std::size_t{1} << 20;

}  // namespace

std::string FileSha256(const std::string& path) {
  StartSodium();
  std::ifstream in(platform::ToPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("Não foi possível ler " + path);
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  std::vector<char> block(kBlock);
  // The last, short read fails the stream but still leaves bytes to hash, hence gcount. A file of
  // 1.5 MiB gives 1048576 bytes, then 524288, then 0, which ends the loop.
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
    Update(state, block, in.gcount());
  }
  if (in.bad()) throw std::runtime_error("Não foi possível ler " + path);
  return Hex(state);
}

struct FollowedSha256::State {
  std::string path;
  std::mutex mutex;
  std::condition_variable wake;
  bool finishing = false;  // the writer has closed the file
  bool stopping = false;   // the hash is no longer wanted
  // Not guarded by the mutex, like `hashed` and `whole`: the constructor prepares it before the
  // thread starts, and Finish reads it only after the join.
  crypto_hash_sha256_state hash{};
  std::uint64_t hashed = 0;
  bool whole = false;  // read to the end after the writer closed it, without a failure

  // Reads the file as it grows; once the writer has closed it, to its end.
  void Follow() {
    std::ifstream in;
    std::vector<char> block(kBlock);
    for (;;) {
      bool closed = false;
      {
        const std::lock_guard lock(mutex);
        if (stopping) return;
        // Sampled before the read. Were it sampled afterwards, bytes written between the read and
        // the close could be missed and the hash still be marked whole.
        closed = finishing;
      }
      // The writer may not have created the file yet, so opening is tried again on each round.
      if (!in.is_open()) in.open(platform::ToPath(path), std::ios::binary);
      if (in.is_open()) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const std::streamsize count = in.gcount();
        if (count > 0) Update(hash, block, count);
        hashed += static_cast<std::uint64_t>(count);
        if (in.bad()) return;
        // A full block suggests more is waiting, so it reads on without the pause below.
        if (count == static_cast<std::streamsize>(block.size())) continue;
        // A short read sets eofbit and failbit; uncleared, every later read would give nothing
        // even after the file grew. A real read error has already returned above.
        in.clear();
        // The end of a file read after the writer closed it is the file's end.
        if (closed) {
          whole = true;
          return;
        }
      } else if (closed) {
        return;
      }
      std::unique_lock lock(mutex);
      wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return finishing || stopping; });
    }
  }
};

FollowedSha256::FollowedSha256(std::string path) : state_(std::make_unique<State>()) {
  StartSodium();
  state_->path = std::move(path);
  crypto_hash_sha256_init(&state_->hash);
  std::error_code error;
  // symlink_status does not follow links, so even a dangling link counts as something under the
  // name. A status that cannot be read is not not_found either, and the file is then not followed.
  const bool clear = std::filesystem::symlink_status(platform::ToPath(state_->path), error).type() ==
                     std::filesystem::file_type::not_found;
  // Bytes of an earlier file under the name would be read as if the writer had written them.
  if (platform::ReadableWhileWritten() && clear)
    follower_ = std::thread([state = state_.get()] { state->Follow(); });
}

FollowedSha256::~FollowedSha256() {
  if (!follower_.joinable()) return;
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->wake.notify_all();
  // The thread uses State through a raw pointer, so it must end before state_ is freed.
  follower_.join();
}

std::string FollowedSha256::Finish() {
  if (follower_.joinable()) {
    {
      const std::lock_guard lock(state_->mutex);
      state_->finishing = true;
    }
    state_->wake.notify_all();
    follower_.join();
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(platform::ToPath(state_->path), error);
  // Also the path taken when no thread was started, since `whole` is then still false.
  if (!state_->whole || error || size != state_->hashed) return FileSha256(state_->path);
  return Hex(state_->hash);
}

}  // namespace zelvano::download
