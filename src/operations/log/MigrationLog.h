#pragma once
// migracao.log: every line the operations log receives, appended with date and time, so that
// what was done outlives the window. The administrator's password never reaches the file.

#include <cstdio>
#include <memory>
#include <string>

namespace zelvano::operations {

class MigrationLog {
 public:
  // `folder`: the program's folder, with a trailing separator. `password`: masked in every line.
  MigrationLog(const std::string& folder, std::string password);

  const std::string& Path() const { return path_; }

  // Appends `line` (UTF-8), each of its lines stamped with the local date and time. The file
  // is created when missing and kept open until Close(); only a regular file is written, opened
  // without waiting (a FIFO under the name fails at once). Returns false when it could not be
  // written; after a failure it is not tried again until Close().
  bool Write(const std::string& line);
  void Close();

  // Why the last write failed (empty when it did not).
  const std::string& Failure() const { return failure_; }

 private:
  std::string Mask(std::string line) const;

  std::string path_;
  std::string password_;
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, CloseFile> file_;
  std::string failure_;
};

}  // namespace zelvano::operations
