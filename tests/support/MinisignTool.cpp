/*
 * Makes key pairs and signatures by running minisign through the shell and reading back the files
 * it writes. Signing finds the secret key in the folder by a fixed name, so it depends on the pair
 * the constructor generated there. A command that exits nonzero raises with its command line.
 */
#include "support/MinisignTool.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zelvano::test {

namespace {

// Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
// quote and opens it again: a'b becomes 'a'\''b'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void Run(const std::string& command) {
  // With /dev/null as input, a prompt meets end of file instead of waiting on the terminal.
  if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("minisign failed: " + command);
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("could not read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

MinisignTool::MinisignTool(const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  Run("minisign -G -W -p " + Quoted((folder_ / "chave.pub").string()) + " -s " +
      Quoted((folder_ / "chave.sec").string()));
}

std::string MinisignTool::PublicKeyFile() const { return ReadAll(folder_ / "chave.pub"); }

std::string MinisignTool::Sign(const std::filesystem::path& file,
                               const std::optional<std::string>& trustedComment, bool legacy) const {
  const auto signature = folder_ / "assinatura.minisig";
  std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                        Quoted((folder_ / "chave.sec").string()) + " -m " + Quoted(file.string()) + " -x " +
                        Quoted(signature.string());
  if (trustedComment) command += " -t " + Quoted(*trustedComment);
  Run(command);
  return ReadAll(signature);
}

}  // namespace zelvano::test
