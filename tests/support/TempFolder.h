#pragma once
#include <filesystem>
#include <string>

namespace zelvano::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as the program names folders: UTF-8 with a trailing separator.
  std::string WithSeparator() const;
  // Writes `bytes` into the file `name` of the folder and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The whole content of the file `name` of the folder.
  std::string Read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace zelvano::test
