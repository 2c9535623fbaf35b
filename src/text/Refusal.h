#pragma once
// Why a check will not let something go on, or nothing when it may: the answer of the checks
// whose "no" is expected rather than exceptional (a download's signature, a backup file's name, a
// file that could not be removed). A result left unread does not compile, so no refusal is
// dropped on the way.

#include <string>
#include <utility>

namespace zelvano::text {

class [[nodiscard]] Refusal {
 public:
  Refusal() = default;  // nothing refused
  explicit Refusal(std::string why) : why_(std::move(why)) {}

  explicit operator bool() const { return !why_.empty(); }  // true when refused
  const std::string& Why() const { return why_; }

 private:
  std::string why_;
};

}  // namespace zelvano::text
