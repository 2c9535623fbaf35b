// Linux only: the key pairs and signatures the Windows tests make with libsodium
// (MinisignToolSodium.cpp) pass the real minisign tool, and a changed file does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/MinisignTool.h"
#include "support/TempFolder.h"

namespace zelvano::download {
namespace {

bool ToolAccepts(const test::TempFolder& folder, const std::string& file) {
  const std::string command = "cd '" + folder.Path().string() + "' && minisign -V -q -p chave/chave.pub -m " +
                              file + " -x assinatura.minisig </dev/null >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(MinisignSignerTest, realToolAcceptsWhatTheSignerMakes) {
  struct Case {
    const char* name;
    std::optional<std::string> trustedComment;
    bool legacy;
  };
  const Case cases[] = {{"toolsDefault", std::nullopt, false},
                        {"ownComment", "file:Update.exe versão 2", false},
                        {"legacy", std::nullopt, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder folder;
    const test::MinisignTool maker{folder.Path() / "chave"};
    const auto file = folder.Write("Update.exe", "o programa");
    folder.Write("assinatura.minisig", maker.Sign(file, c.trustedComment, c.legacy));
    EXPECT_TRUE(ToolAccepts(folder, "Update.exe"));
    folder.Write("Update.exe", "o programa!");
    EXPECT_FALSE(ToolAccepts(folder, "Update.exe"));
  }
}

}  // namespace
}  // namespace zelvano::download
