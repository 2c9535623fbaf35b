// Windows only: what the platform layer adds to the system's own answers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "firebird/ClientLibraryLoader.h"
#include "platform/Files.h"
#include "platform/Libraries.h"
#include "support/TempFolder.h"
#include "support/WindowsHeaders.h"

namespace zelvano {
namespace {

std::string ProgramBytes() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a PE file with its header saying it was built for `machine`.
std::string WithMachine(std::string bytes, std::uint16_t machine) {
  std::uint32_t peOffset = 0;
  std::memcpy(&peOffset, bytes.data() + 0x3C, sizeof peOffset);
  std::memcpy(bytes.data() + peOffset + 4, &machine, sizeof machine);
  return bytes;
}

class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// A 64-bit Firebird's own client (beside its 32-bit one in WOW64\) cannot be loaded by this 32-bit
// program: the error names the file and what to install instead of "not a valid Win32
// application". By path and by bare name (found through the current folder).
TEST(LibraryLoadTest, libraryOfAnotherProcessorIsNamedWithWhatToInstall) {
  const std::string program = ProgramBytes();
  ASSERT_EQ(program.substr(0, 2), "MZ");
  struct Case {
    const char* name;
    std::string content;
    const char* said;  // nullptr: the system's own text, nothing about bitness
  };
  const Case cases[] = {
      {"x64", WithMachine(program, IMAGE_FILE_MACHINE_AMD64),
       "fbclient.dll é uma biblioteca de 64 bits, e este programa é de 32 bits: instale o cliente do "
       "Firebird de 32 bits"},
      {"arm64", WithMachine(program, 0xAA64), "fbclient.dll é uma biblioteca de outro processador"},
      {"notAProgram", "MZ but nothing more", nullptr},
  };
  for (const auto& c : cases) {
    test::TempFolder folder;
    const std::string path = folder.Write("fbclient.dll", c.content);
    CurrentFolder current(folder.Path());
    for (const std::string& spelling : {path, std::string("fbclient.dll")}) {
      SCOPED_TRACE(std::string(c.name) + " as " + spelling);
      std::string error;
      EXPECT_EQ(platform::dynlib::Open(spelling, error), nullptr);
      if (c.said) {
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
      } else {
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("bits"), std::string::npos) << error;
      }
    }
  }
}

// An environment variable set for the test's time.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::filesystem::path& value) : name_(name) {
    std::wstring previous(32767, L'\0');
    previous.resize(GetEnvironmentVariableW(name, previous.data(), 32767));
    had_ = !previous.empty();
    previous_ = previous;
    SetEnvironmentVariableW(name, value.c_str());
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, had_ ? previous_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const wchar_t* name_;
  std::wstring previous_;
  bool had_ = false;
};

// No client loads: the operator reads that the program needs the 32-bit client and how to get
// one; a 64-bit client where a 64-bit Firebird keeps it (under the real Program Files, which a
// 32-bit program's ProgramFiles does not name) is named, once; 32-bit ones are not.
TEST(ClientLibraryAdviceTest, saysWhatItNeedsAndTheClientsOfTheOtherBitness) {
  const std::string program = ProgramBytes();
  test::TempFolder programFilesX86;
  test::TempFolder programFiles;
  const auto firebird25 = programFilesX86.Path() / "Firebird" / "Firebird_2_5" / "bin";
  const auto firebird30 = programFiles.Path() / "Firebird" / "Firebird_3_0";
  std::filesystem::create_directories(firebird25);
  std::filesystem::create_directories(firebird30);
  std::ofstream(firebird25 / "fbclient.dll", std::ios::binary) << program;
  std::ofstream(firebird30 / "fbclient.dll", std::ios::binary)
      << WithMachine(program, IMAGE_FILE_MACHINE_AMD64);
  const std::string client64 = platform::FromPath(firebird30 / "fbclient.dll");
  ScopedVariable x86(L"ProgramFiles", programFilesX86.Path());
  ScopedVariable x64(L"ProgramW6432", programFiles.Path());

  const std::string advice = platform::ClientLibraryAdvice("");
  for (const std::string& said :
       {std::string("Este programa é de 32 bits e precisa do cliente do Firebird de 32 bits"),
        std::string(
            "o Firebird 2.5 ou 3.0 de 32 bits o traz, e o de 64 bits também, em WOW64\\ da sua pasta"),
        std::string("(msvcr*.dll, msvcp*.dll) e o firebird.msg, para a pasta do zelvano3.exe"),
        "Há cliente do Firebird de 64 bits, que este programa não carrega:\n" + client64}) {
    EXPECT_NE(advice.find(said), std::string::npos) << said << "\n---\n" << advice;
  }
  EXPECT_EQ(advice.find("Firebird_2_5"), std::string::npos) << advice;
  // Named by the loader already, as the library it could not load.
  EXPECT_EQ(platform::ClientLibraryAdvice(client64 + ": é uma biblioteca de 64 bits").find("Há cliente"),
            std::string::npos);
  std::filesystem::remove(firebird30 / "fbclient.dll");
  EXPECT_EQ(platform::ClientLibraryAdvice("").find("Há cliente"), std::string::npos);
}

// A 64-bit client beside the program is passed over without asking the system to load it: the
// loader's error names it, and its bitness, once, and where it looked.
TEST(ClientLibraryAdviceTest, loaderNamesAClientOfAnotherBitnessOnce) {
  test::TempFolder folder;
  folder.Write("fbclient.dll", WithMachine(ProgramBytes(), IMAGE_FILE_MACHINE_AMD64));
  CurrentFolder current(folder.Path());
  firebird::ClientLibraryLoader loader(folder.WithSeparator(), {"fbclient.dll"});
  std::string error;
  try {
    loader.Current();
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  const std::string bitness = "é uma biblioteca de 64 bits";
  const auto first = error.find(bitness);
  ASSERT_NE(first, std::string::npos) << error;
  EXPECT_EQ(error.find(bitness, first + 1), std::string::npos) << error;
  EXPECT_NE(
      error.find("Procurado o cliente do Firebird de 32 bits (fbclient.dll; por último, gds32.dll), nesta "
                 "ordem:\n- pasta do programa (" +
                 folder.WithSeparator() + ")"),
      std::string::npos)
      << error;
}

// The program is 32-bit and runs on 64-bit Windows (Wine's 64-bit prefix here) through WoW64.
TEST(IsWindows64Test, trueFromThe32BitProgramOn64BitWindows) {
  ASSERT_EQ(sizeof(void*), 4u);
  EXPECT_TRUE(platform::IsWindows64());
}

std::string CopyBuilt(const char* name, const test::TempFolder& into) {
  const std::string built = platform::ExePath() + "companions\\" + name;
  std::filesystem::copy_file(platform::ToPath(built), into.Path() / name);
  return into.WithSeparator() + name;
}

// A Firebird client copied beside the program needs the C runtime copied beside it, which is on
// no search path of a clean Windows: a library given by path finds it in its own folder.
TEST(LibraryLoadTest, libraryGivenByPathFindsWhatItImportsInItsOwnFolder) {
  test::TempFolder alone;
  test::TempFolder withCompanion;
  std::string error;
  // First: once the companion is loaded, the system would hand it out by name.
  EXPECT_EQ(platform::dynlib::Open(CopyBuilt(IMPORTER_DLL, alone), error), nullptr);
  EXPECT_FALSE(error.empty());
  CopyBuilt(COMPANION_DLL, withCompanion);
  void* library = platform::dynlib::Open(CopyBuilt(IMPORTER_DLL, withCompanion), error);
  ASSERT_NE(library, nullptr) << error;
  using Value = int (*)();
  const auto value = reinterpret_cast<Value>(platform::dynlib::Symbol(library, "ImporterValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  platform::dynlib::Close(library);
}

bool Contains(const std::vector<std::string>& names, const std::string& wanted) {
  for (const auto& name : names)
    if (_stricmp(name.c_str(), wanted.c_str()) == 0) return true;
  return false;
}

TEST(ImportedLibrariesTest, namesTheLibrariesInTheImportTable) {
  test::TempFolder folder;
  const auto importer = platform::ImportedLibraries(CopyBuilt(IMPORTER_DLL, folder));
  EXPECT_TRUE(Contains(importer, COMPANION_DLL));
  EXPECT_TRUE(Contains(importer, "kernel32.dll"));
  const std::string program = ProgramBytes();
  const auto own = platform::ImportedLibraries(folder.Write("programa.exe", program));
  EXPECT_TRUE(Contains(own, "kernel32.dll"));
  EXPECT_FALSE(Contains(own, COMPANION_DLL));
  // Cut inside the headers or the import table, or no PE file at all: nothing, and no crash.
  for (const std::string& broken : {program.substr(0, 0x100), program.substr(0, 0x3C), std::string("MZ"),
                                    std::string("texto qualquer")}) {
    EXPECT_TRUE(platform::ImportedLibraries(folder.Write("quebrado.dll", broken)).empty());
  }
  EXPECT_TRUE(platform::ImportedLibraries(folder.WithSeparator() + "inexistente.dll").empty());
}

// A database server that still has the file open (here this test, sharing it as a server does):
// the take ends at its bound, says so and why; once the file is let go of it is taken at once,
// nobody can open it while it is held, and the deletion goes through the held handle.
TEST(HeldFileTest, fileOpenElsewhere_takeEndsAtItsBoundThenHeldAgainstOthersAndDeleted) {
  test::TempFolder folder;
  const std::string path = folder.Write("ZARNEK.FDB", "banco");
  const auto open = [&path] {
    return CreateFileW(platform::ToPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  const HANDLE server = open();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  platform::HeldFile held;
  platform::TakeReport report;
  std::string error;
  EXPECT_FALSE(held.Take(path, 300, report, error));
  EXPECT_TRUE(report.waited);
  EXPECT_TRUE(report.stillHeld);
  EXPECT_FALSE(error.empty());
  CloseHandle(server);
  error.clear();
  ASSERT_TRUE(held.Take(path, 300, report, error)) << error;
  EXPECT_FALSE(report.waited);
  const HANDLE again = open();
  EXPECT_EQ(again, INVALID_HANDLE_VALUE);
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  std::string header;
  ASSERT_TRUE(held.ReadStart(3, header, error)) << error;
  EXPECT_EQ(header, "ban");
  ASSERT_TRUE(held.Delete(error)) << error;
  EXPECT_FALSE(std::filesystem::exists(platform::ToPath(path)));
}

}  // namespace
}  // namespace zelvano
