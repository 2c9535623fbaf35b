#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "firebird/ClientApi.h"
#include "firebird/ClientLibraryLoader.h"
#include "platform/Libraries.h"
#include "support/RaisedError.h"
#include "support/TempFolder.h"

using namespace zelvano;
using zelvano::firebird::ClientLibraryLoader;

namespace {

// The real client library of this machine, as a file to copy beside the "program".
std::filesystem::path SystemClient() {
  std::string error;
  void* handle = platform::dynlib::Open("libfbclient.so.2", error);
  if (!handle) return {};
  return std::filesystem::canonical(platform::dynlib::PathOf(handle));
}

class ClientLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client_ = SystemClient();
    if (client_.empty()) GTEST_SKIP() << "No Firebird client library on this machine (firebird-dev).";
  }
  std::string Beside(const std::string& name) const { return program_.WithSeparator() + name; }
  void PutClient(const std::string& name, const std::string& extraBytes = {}) const {
    const auto target = program_.Path() / name;
    std::filesystem::remove(target);
    std::filesystem::copy_file(client_, target);
    std::ofstream(target, std::ios::app | std::ios::binary) << extraBytes;
  }

  std::filesystem::path client_;
  test::TempFolder program_;
};

}  // namespace

TEST_F(ClientLibraryTest, nothingBesideProgram_systemSearchFindsTheClient) {
  ClientLibraryLoader loader(program_.WithSeparator());
  const auto& library = loader.Current();
  EXPECT_EQ(library.Path(), platform::ClientLibraryNames().front());
  EXPECT_EQ(library.MajorVersion(), 3);
  EXPECT_FALSE(library.IsEmbedded());
}

TEST_F(ClientLibraryTest, clientBesideProgram_isPreferredAndKeptWhileUnchanged) {
  PutClient("libfbclient.so");
  ClientLibraryLoader loader(program_.WithSeparator());
  const auto& first = loader.Current();
  EXPECT_EQ(first.Path(), Beside("libfbclient.so"));
  PutClient("libfbclient.so");  // the same bytes copied again
  EXPECT_EQ(&loader.Current(), &first);
}

TEST_F(ClientLibraryTest, clientPutBesideProgramLater_isLoadedAndEarlierOneStaysUsable) {
  ClientLibraryLoader loader(program_.WithSeparator());
  const auto& system = loader.Current();
  PutClient("libfbclient.so");
  const auto& beside = loader.Current();
  EXPECT_NE(&beside, &system);
  EXPECT_EQ(beside.Path(), Beside("libfbclient.so"));
  EXPECT_NE(firebird::ClientLibrary::VersionText(system.Api()).find("Firebird 3"), std::string::npos);
}

TEST_F(ClientLibraryTest, replacedClientBesideProgram_isLoadedAfresh) {
  PutClient("libfbclient.so");
  ClientLibraryLoader loader(program_.WithSeparator());
  const auto& first = loader.Current();
  PutClient("libfbclient.so", "another build");  // a different library under the same name
  const auto& second = loader.Current();
  ASSERT_NE(&second, &first);
  EXPECT_EQ(second.Path(), Beside("libfbclient.so"));
  EXPECT_NE(second.Api().serviceAttach, first.Api().serviceAttach);
  EXPECT_NE(firebird::ClientLibrary::VersionText(first.Api()).find("Firebird 3"), std::string::npos);
}

TEST_F(ClientLibraryTest, brokenFileBesideProgram_systemLibraryLoadsUntilAWorkingCopyReplacesIt) {
  program_.Write("libfbclient.so", "not a library");  // as a client built for another architecture
  ClientLibraryLoader loader(program_.WithSeparator());
  EXPECT_EQ(loader.Current().Path(), "libfbclient.so");
  // The failed load is not remembered: the working copy put under the same name is used.
  PutClient("libfbclient.so");
  EXPECT_EQ(loader.Current().Path(), Beside("libfbclient.so"));
}

TEST_F(ClientLibraryTest, clientUnderSecondNameBesideProgram_isPreferredToTheSystemSearch) {
  PutClient("libfbclient.so.2");
  ClientLibraryLoader loader(program_.WithSeparator());
  EXPECT_EQ(loader.Current().Path(), Beside("libfbclient.so.2"));
}

TEST_F(ClientLibraryTest, noNameLoads_errorNamesEveryLibraryTriedAndWhy) {
  // Names the system's search does not find, under broken files beside the program.
  const std::vector<std::string> names = {"libzelvano-cliente-a.so", "libzelvano-cliente-b.so"};
  program_.Write(names[0], "not a library");
  program_.Write(names[1], "");
  ClientLibraryLoader loader(program_.WithSeparator(), names);
  const std::string message = test::RaisedError<std::runtime_error>([&] { loader.Current(); });
  ASSERT_NE(message, "") << "broken libraries were taken for the client";
  EXPECT_EQ(message.rfind("Não foi possível carregar a biblioteca cliente do Firebird.", 0), 0u) << message;
  // The program's folder first, then the system's search, each name in its order.
  std::size_t at = 0;
  for (const auto& tried : {Beside(names[0]), Beside(names[1]), names[0], names[1]}) {
    at = message.find("\n" + tried + ": ", at);
    ASSERT_NE(at, std::string::npos) << tried << " missing or out of order in: " << message;
  }
  EXPECT_NE(message.find("too short"), std::string::npos) << message;
  EXPECT_NE(message.find("Procurado o cliente do Firebird de 64 bits (" + names[0] + ", " + names[1] +
                         "), nesta ordem:\n- pasta do programa (" + Beside("") +
                         ")\n- as pastas em que o sistema busca bibliotecas"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

// Where the system's search of plain names has the last word, the log gets no search lines, also
// when a file beside the program was passed over: its lines stay as the operator knows them (the
// Windows layouts test the lines where the program walks the places itself).
TEST_F(ClientLibraryTest, searchByPlainNames_saysNothingInTheLog) {
  ClientLibraryLoader loader(program_.WithSeparator());
  std::vector<std::string> said;
  loader.Say = [&said](const std::string& line) { said.push_back(line); };
  loader.Current();
  program_.Write("libfbclient.so", "not a library");
  PutClient("libfbclient.so.2");
  EXPECT_EQ(loader.Current().Path(), Beside("libfbclient.so.2"));
  EXPECT_EQ(said, std::vector<std::string>{});
}

TEST_F(ClientLibraryTest, libraryWithoutAServiceFunction_errorNamesTheFunction) {
  std::filesystem::copy_file(INCOMPLETE_FBCLIENT_PATH, program_.Path() / "libfbclient.so");
  ClientLibraryLoader loader(program_.WithSeparator());
  const std::string message = test::RaisedError<std::runtime_error>([&] { loader.Current(); });
  EXPECT_NE(message.find("isc_service_query"), std::string::npos) << message;
  EXPECT_NE(message.find(Beside("libfbclient.so")), std::string::npos) << message;
}

TEST(ClientLibraryVersion, majorVersionReadFromTheVersionText) {
  const struct {
    const char* text;
    int major;
  } cases[] = {
      {"LI-V6.3.11.33637 Firebird 3.0", 3},
      {"WI-V6.3.8.26251 Firebird 2.5", 2},
      {"WI-V6.3.0.2 Firebird 4.0", 4},
      {"WI-V6.3.0.2 Firebird 10.1", 10},
      {"", 0},
      {"WI-V6.3.0.2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(firebird::ClientLibrary::MajorVersionOf(c.text), c.major) << c.text;
}
