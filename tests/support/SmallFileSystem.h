#pragma once
// A 1 MiB file system (tmpfs) mounted on a folder until the end of the scope: a disk that fills up.
// Needs root; Linux only.

#include <cstdlib>
#include <string>

namespace zelvano::test {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::string folder) : folder_(std::move(folder)) {
    mounted_ = std::system(("mount -t tmpfs -o size=1m tmpfs '" + folder_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) std::system(("umount -l '" + folder_ + "'").c_str());
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

}  // namespace zelvano::test
