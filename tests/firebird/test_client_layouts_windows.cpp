// Windows only (run under Wine's 64-bit prefix): the 32-bit program finds the client of its own
// bitness where Firebird's installers put it, and passes over the 64-bit ones. The scripted
// client library built by both mingw-w64 compilers stands for the installed clients; each server
// is registered as its installer's instreg registers it, in the registry view of its bitness.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "firebird/ClientLibrary.h"
#include "firebird/ClientLibraryLoader.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "support/RaisedError.h"
#include "support/TempFolder.h"
#include "support/WindowsHeaders.h"

namespace zelvano::firebird {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kInstances = L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances";

enum class Bits { b32, b64 };

fs::path Fake(Bits bits) {
  return platform::ToPath(platform::ExePath() + (bits == Bits::b32 ? FAKE_FBCLIENT_32 : FAKE_FBCLIENT_64));
}

fs::path SystemFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetSystemWow64DirectoryW(folder.data(), MAX_PATH));
  return folder;
}

// One registered server: DefaultInstance in the view of `bits`, removed at the end.
class Registration {
 public:
  Registration(const fs::path& folder, Bits bits)
      : view_(bits == Bits::b32 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kInstances, 0, nullptr, 0, KEY_SET_VALUE | view_, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // As instreg writes it: the folder with a trailing backslash.
    const std::wstring value = folder.wstring() + L"\\";
    EXPECT_EQ(RegSetValueExW(key, L"DefaultInstance", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  ~Registration() { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kInstances, view_, 0); }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

 private:
  REGSAM view_;
};

struct Placed {
  std::string file;  // under the machine's folder; "sys/NAME" for the system folder
  Bits bits;
};

struct Layout {
  const char* name;
  std::vector<Placed> files;
  std::vector<std::pair<std::string, Bits>> registered;
  std::string loaded;                // the file expected, as in `files`; empty: none loads
  std::vector<std::string> skipped;  // the files said to be of the other bitness
};

// Files put in the system folder, moved out again at the end (a loaded library can be renamed,
// not deleted) so that no other test finds them.
class SystemFiles {
 public:
  explicit SystemFiles(fs::path away) : away_(std::move(away)) {}
  ~SystemFiles() {
    int moved = 0;
    for (const auto& file : files_) {
      const fs::path to = away_ / ("moved-" + std::to_string(moved++) + ".dll");
      EXPECT_TRUE(MoveFileExW(file.c_str(), to.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING))
          << platform::FromPath(file);
    }
  }
  SystemFiles(const SystemFiles&) = delete;
  SystemFiles& operator=(const SystemFiles&) = delete;
  void Add(fs::path file) { files_.push_back(std::move(file)); }

 private:
  fs::path away_;
  std::vector<fs::path> files_;
};

// The machine's folders in a temporary folder, the system folder the real one.
std::string Where(const test::TempFolder& machine, const std::string& file) {
  if (file.rfind("sys/", 0) == 0) return platform::FromPath(SystemFolder() / file.substr(4));
  return platform::FromPath((machine.Path() / file).make_preferred());
}

TEST(ClientLayoutTest, eachInstallersLayoutGivesTheClientOfThisProgramsBitness) {
  const std::string x86 = "Program Files (x86)/Firebird/";
  const std::string x64 = "Program Files/Firebird/";
  const Layout layouts[] = {
      {"firebird25Of32BitsOn64BitWindows",
       {{x86 + "Firebird_2_5/bin/fbclient.dll", Bits::b32}},
       {{x86 + "Firebird_2_5", Bits::b32}},
       x86 + "Firebird_2_5/bin/fbclient.dll",
       {}},
      {"firebird25Of64Bits",
       {{x64 + "Firebird_2_5/bin/fbclient.dll", Bits::b64},
        {x64 + "Firebird_2_5/WOW64/fbclient.dll", Bits::b32}},
       {{x64 + "Firebird_2_5", Bits::b64}},
       x64 + "Firebird_2_5/WOW64/fbclient.dll",
       {x64 + "Firebird_2_5/bin/fbclient.dll"}},
      {"firebird30Of64Bits",
       {{x64 + "Firebird_3_0/fbclient.dll", Bits::b64}, {x64 + "Firebird_3_0/WOW64/fbclient.dll", Bits::b32}},
       {{x64 + "Firebird_3_0", Bits::b64}},
       x64 + "Firebird_3_0/WOW64/fbclient.dll",
       {x64 + "Firebird_3_0/fbclient.dll"}},
      {"bothViews_ownViewFirst",
       {{x86 + "Firebird_2_5/bin/fbclient.dll", Bits::b32},
        {x64 + "Firebird_3_0/fbclient.dll", Bits::b64},
        {x64 + "Firebird_3_0/WOW64/fbclient.dll", Bits::b32}},
       {{x64 + "Firebird_3_0", Bits::b64}, {x86 + "Firebird_2_5", Bits::b32}},
       x86 + "Firebird_2_5/bin/fbclient.dll",
       {}},
      {"besideTheProgramFirst",
       {{"programa/fbclient.dll", Bits::b32}, {x86 + "Firebird_2_5/bin/fbclient.dll", Bits::b32}},
       {{x86 + "Firebird_2_5", Bits::b32}},
       "programa/fbclient.dll",
       {}},
      {"64BitCopyBesideTheProgram_passedOver",
       {{"programa/fbclient.dll", Bits::b64}, {x86 + "Firebird_2_5/bin/fbclient.dll", Bits::b32}},
       {{x86 + "Firebird_2_5", Bits::b32}},
       x86 + "Firebird_2_5/bin/fbclient.dll",
       {"programa/fbclient.dll"}},
      {"copiedToTheSystemFolderOnly", {{"sys/fbclient.dll", Bits::b32}}, {}, "sys/fbclient.dll", {}},
      {"gds32InTheSystemFolderLast",
       {{"programa/fbclient.dll", Bits::b64}, {"sys/gds32.dll", Bits::b32}},
       {},
       "sys/gds32.dll",
       {"programa/fbclient.dll"}},
      {"firebird25Of64BitsWithoutItsWow64Client",
       {{x64 + "Firebird_2_5/bin/fbclient.dll", Bits::b64}},
       {{x64 + "Firebird_2_5", Bits::b64}},
       "",
       {x64 + "Firebird_2_5/bin/fbclient.dll"}},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    test::TempFolder machine;
    SystemFiles systemFiles(machine.Path());
    fs::create_directories(machine.Path() / "programa");
    for (const auto& placed : layout.files) {
      const fs::path target = platform::ToPath(Where(machine, placed.file));
      fs::create_directories(target.parent_path());
      fs::copy_file(Fake(placed.bits), target, fs::copy_options::overwrite_existing);
      if (placed.file.rfind("sys/", 0) == 0) systemFiles.Add(target);
    }
    std::vector<std::unique_ptr<Registration>> registrations;
    for (const auto& [folder, bits] : layout.registered)
      registrations.push_back(
          std::make_unique<Registration>((machine.Path() / folder).make_preferred(), bits));

    ClientLibraryLoader loader(Where(machine, "programa/"));
    std::vector<std::string> said;
    loader.Say = [&said](const std::string& line) { said.push_back(line); };
    std::string loaded;
    const std::string error =
        test::RaisedError<std::runtime_error>([&] { loaded = loader.Current().Path(); });
    std::string lines;
    for (const auto& line : said) lines += line + "\n";
    if (layout.loaded.empty()) {
      EXPECT_NE(error, "") << "loaded " << loaded;
      EXPECT_NE(
          error.find("Procurado o cliente do Firebird de 32 bits (fbclient.dll, fbembed.dll; por último, "
                     "gds32.dll), nesta ordem:\n- pasta do programa (" +
                     Where(machine, "programa/") + ")"),
          std::string::npos)
          << error;
      EXPECT_NE(error.find("Este programa é de 32 bits e precisa do cliente do Firebird de 32 bits"),
                std::string::npos)
          << error;
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(loaded, Where(machine, layout.loaded)) << lines;
      EXPECT_NE(lines.find("Cliente do Firebird carregado: " + Where(machine, layout.loaded)),
                std::string::npos)
          << lines;
    }
    for (const auto& file : layout.skipped) {
      const std::string why = "é uma biblioteca de 64 bits, e este programa é de 32 bits";
      if (layout.loaded.empty()) {
        EXPECT_NE(error.find("\n" + Where(machine, file) + ": " + why), std::string::npos) << error;
      } else {
        EXPECT_NE(lines.find(Where(machine, file) + " não carregado: " + why), std::string::npos) << lines;
      }
    }
  }
}

}  // namespace
}  // namespace zelvano::firebird
