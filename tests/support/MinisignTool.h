#pragma once
// Key pairs and signatures made with the real `minisign` tool, as a maker makes them. The tool
// is run through a POSIX shell; on Windows libsodium makes them the same way
// (MinisignToolSodium.cpp).

#include <filesystem>
#include <optional>
#include <string>

namespace zelvano::test {

class MinisignTool {
 public:
  // Generates a key pair without password in `folder` (which must not hold one yet).
  explicit MinisignTool(const std::filesystem::path& folder);

  // The whole ".pub" file, comment line included.
  std::string PublicKeyFile() const;
  // The base64 key line (the file's second), as the setting "CHAVEPUBLICA" holds it.
  std::string PublicKey() const {
    const std::string text = PublicKeyFile();
    const auto lineStart = text.find('\n') + 1;
    return text.substr(lineStart, text.find('\n', lineStart) - lineStart);
  }

  // Signs `file` and returns the text of its signature. Without `trustedComment` the tool's
  // default comment (time stamp and file name) is used. `legacy` makes the old, not prehashed
  // kind.
  std::string Sign(const std::filesystem::path& file,
                   const std::optional<std::string>& trustedComment = std::nullopt,
                   bool legacy = false) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace zelvano::test
