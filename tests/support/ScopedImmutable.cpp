#include "support/ScopedImmutable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>

namespace zelvano::test {

ScopedImmutable::ScopedImmutable(std::string path) : path_(std::move(path)) {
  made_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
}

ScopedImmutable::~ScopedImmutable() {
  if (made_ && std::system(("chattr -i '" + path_ + "'").c_str()) != 0)
    ADD_FAILURE() << "still immutable: " << path_;
}

}  // namespace zelvano::test
