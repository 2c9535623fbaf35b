#pragma once
// What a check of a download's pieces answers (the maker's signature, the bytes that arrived, a
// response the transfer will not keep): why it rejects them, or nothing when they pass. A
// rejection is an expected answer, not a failure; the checks raise only when they cannot judge.
// A result left unread does not compile. The operations' Refusal has the same shape, out of this
// layer's sight.

#include <string>
#include <utility>

namespace zelvano::download {

class [[nodiscard]] Rejection {
 public:
  Rejection() = default;  // nothing rejected
  explicit Rejection(std::string why) : why_(std::move(why)) {}

  explicit operator bool() const { return !why_.empty(); }  // true when rejected
  const std::string& Why() const { return why_; }

 private:
  std::string why_;
};

}  // namespace zelvano::download
