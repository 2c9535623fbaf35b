#pragma once
// The SHA-256 of a file's bytes, to tell later whether a file is still the one that was written.

#include <memory>
#include <string>
#include <thread>

namespace zelvano::download {

// The SHA-256 of the file at `path`, in lower-case hexadecimal. Raises when the file cannot be
// read, naming it.
std::string FileSha256(const std::string& path);

// The SHA-256 of a file that another program writes once, from its start to its end, read while
// it is written. Finish, called once the writer has closed the file, reads what is left and gives
// what FileSha256 of the finished file gives: that is what it computes instead when the file was
// not followed (something was under `path` already, or the platform cannot read a file while it
// is written) or when the bytes read on the way were not the finished file's.
class FollowedSha256 {
 public:
  explicit FollowedSha256(std::string path);
  ~FollowedSha256();
  FollowedSha256(const FollowedSha256&) = delete;
  FollowedSha256& operator=(const FollowedSha256&) = delete;

  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::thread follower_;
};

}  // namespace zelvano::download
