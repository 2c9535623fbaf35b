// The order in which the Firebird client library is looked for, on Windows' layouts (the
// folders that Firebird's installers use) and where there is no system library folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firebird/ClientSearch.h"

namespace zelvano::firebird {
namespace {

// Keeps just the path of each candidate, in the order ClientCandidates returned them. Comparing
// the whole vector then checks order and count too, so a repeated or missing candidate fails the
// test as well.
std::vector<std::string> Files(const ClientPlaces& places, const std::vector<std::string>& names,
                               const std::vector<std::string>& lastNames) {
  std::vector<std::string> files;
  for (const auto& candidate : ClientCandidates(places, names, lastNames)) files.push_back(candidate.file);
  return files;
}

// The folders here end in their separator because the expected paths are built by plain
// concatenation: kProgram + "fbclient.dll" gives C:\Z\fbclient.dll.
const std::string kProgram = "C:\\Z\\";
const std::string kSystem = "C:\\Windows\\SysWOW64\\";
const std::string kFirebird25x86 = "C:\\Program Files (x86)\\Firebird\\Firebird_2_5\\";
const std::string kFirebird30 = "C:\\Program Files\\Firebird\\Firebird_3_0\\";

TEST(ClientSearchTest, placesInOrderForEachLayout) {
  // The places are filled by position: program folder, registered Firebirds (folder and whether it
  // is 64-bit), system folder, whether the program is 64-bit, and path separator. Reordering the
  // fields of ClientPlaces would change what these cases mean.
  struct Case {
    const char* name;
    ClientPlaces places;
    std::vector<std::string> files;
  };
  const std::vector<std::string> names = {"fbclient.dll"};
  // WOW64 is expected just where a 64-bit Firebird meets a 32-bit program: kFirebird30 with the
  // program flag false adds WOW64\fbclient.dll after the Firebird folder itself, and with the flag
  // true it does not. An empty system folder gives the bare file name as the last candidate, which
  // leaves the search to the system.
  const Case cases[] = {
      {"nothingRegistered",
       {kProgram, {}, kSystem, false, "\\"},
       {kProgram + "fbclient.dll", kSystem + "fbclient.dll"}},
      {"32BitFirebird25",
       {kProgram, {{kFirebird25x86, false}}, kSystem, false, "\\"},
       {kProgram + "fbclient.dll", kFirebird25x86 + "bin\\fbclient.dll", kFirebird25x86 + "fbclient.dll",
        kSystem + "fbclient.dll"}},
      {"64BitFirebirdFor32BitProgram",
       {kProgram, {{kFirebird30, true}}, kSystem, false, "\\"},
       {kProgram + "fbclient.dll", kFirebird30 + "bin\\fbclient.dll", kFirebird30 + "fbclient.dll",
        kFirebird30 + "WOW64\\fbclient.dll", kSystem + "fbclient.dll"}},
      {"64BitFirebirdFor64BitProgram",
       {kProgram, {{kFirebird30, true}}, "C:\\Windows\\System32\\", true, "\\"},
       {kProgram + "fbclient.dll", kFirebird30 + "bin\\fbclient.dll", kFirebird30 + "fbclient.dll",
        "C:\\Windows\\System32\\fbclient.dll"}},
      {"bothViewsInTheOrderGiven",
       {kProgram, {{kFirebird25x86, false}, {kFirebird30, true}}, kSystem, false, "\\"},
       {kProgram + "fbclient.dll", kFirebird25x86 + "bin\\fbclient.dll", kFirebird25x86 + "fbclient.dll",
        kFirebird30 + "bin\\fbclient.dll", kFirebird30 + "fbclient.dll", kFirebird30 + "WOW64\\fbclient.dll",
        kSystem + "fbclient.dll"}},
      {"noSystemFolderMeansPlainNames",
       {"/opt/z/", {}, "", true, "/"},
       {"/opt/z/fbclient.dll", "fbclient.dll"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Files(c.places, names, {}), c.files) << c.name;
  }
}

// Each name in a place before the next place; the last names only after every place, in the same
// order.
TEST(ClientSearchTest, namesWithinEachPlaceAndTheLastNamesAfterAllPlaces) {
  const ClientPlaces places{kProgram, {{kFirebird25x86, false}}, kSystem, false, "\\"};
  // Four places (program, bin, Firebird folder, system) times two names make eight entries, then
  // gds32.dll once per place makes twelve.
  const std::vector<std::string> expected = {
      kProgram + "fbclient.dll",
      kProgram + "fbembed.dll",
      kFirebird25x86 + "bin\\fbclient.dll",
      kFirebird25x86 + "bin\\fbembed.dll",
      kFirebird25x86 + "fbclient.dll",
      kFirebird25x86 + "fbembed.dll",
      kSystem + "fbclient.dll",
      kSystem + "fbembed.dll",
      kProgram + "gds32.dll",
      kFirebird25x86 + "bin\\gds32.dll",
      kFirebird25x86 + "gds32.dll",
      kSystem + "gds32.dll",
  };
  EXPECT_EQ(Files(places, {"fbclient.dll", "fbembed.dll"}, {"gds32.dll"}), expected);
  // The bare name counts as a place of its own, so libfbclient.so without a folder still comes
  // before /opt/z/libgds.so.
  const std::vector<std::string> plain = {"/opt/z/libfbclient.so", "libfbclient.so", "/opt/z/libgds.so",
                                          "libgds.so"};
  EXPECT_EQ(Files({"/opt/z/", {}, "", true, "/"}, {"libfbclient.so"}, {"libgds.so"}), plain);
}

TEST(ClientSearchTest, placesAreNamedForTheOperator) {
  const ClientPlaces places{kProgram, {{kFirebird30, true}}, kSystem, false, "\\"};
  // One text per place, not per file, in the order in which the candidates are tried. The texts
  // are compared whole, so a change of wording has to be made here too.
  const std::vector<std::string> expected = {
      "pasta do programa (C:\\Z\\)",
      "bin\\ do Firebird registrado, 64 bits (" + kFirebird30 + "bin\\)",
      "Firebird registrado, 64 bits (" + kFirebird30 + ")",
      "WOW64\\ do Firebird registrado, 64 bits (" + kFirebird30 + "WOW64\\)",
      "pasta do sistema (" + kSystem + ")",
  };
  EXPECT_EQ(SearchedPlaces(places), expected);
  // The parentheses around the expected vector keep the commas in its braces from splitting the
  // macro's arguments.
  EXPECT_EQ(SearchedPlaces({"/opt/z/", {}, "", true, "/"}),
            (std::vector<std::string>{"pasta do programa (/opt/z/)",
                                      "as pastas em que o sistema busca bibliotecas"}));
}

}  // namespace
}  // namespace zelvano::firebird
