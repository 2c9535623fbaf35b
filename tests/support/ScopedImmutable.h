#pragma once
#include <string>

namespace zelvano::test {

// Makes a file or folder immutable (Linux's chattr +i), so that the system refuses to write,
// delete or add to it, also to root; it becomes mutable again at the end of the scope, whatever
// the test's outcome, so that no immutable file outlives a failing test.
class ScopedImmutable {
 public:
  explicit ScopedImmutable(std::string path);
  ~ScopedImmutable();
  ScopedImmutable(const ScopedImmutable&) = delete;
  ScopedImmutable& operator=(const ScopedImmutable&) = delete;

  // False where the file system or the user's rights do not allow it; the test then skips.
  bool Made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

}  // namespace zelvano::test
