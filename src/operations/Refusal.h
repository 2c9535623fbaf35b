#pragma once
// Why a step will not go on, or nothing when it may: the answer of the operations' checks and
// clean-ups where a refusal is expected rather than exceptional. A result left unread does not
// compile, so no refusal is dropped on the way.

#include <string>
#include <utility>

namespace zelvano::operations {

class [[nodiscard]] Refusal {
 public:
  Refusal() = default;  // nothing refused
  explicit Refusal(std::string why) : why_(std::move(why)) {}

  explicit operator bool() const { return !why_.empty(); }  // true when refused
  const std::string& Why() const { return why_; }

 private:
  std::string why_;
};

}  // namespace zelvano::operations
