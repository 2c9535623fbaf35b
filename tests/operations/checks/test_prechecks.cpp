// The rules behind the checks before BACKUP and RESTORE: server version, room, reserved names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/checks/BackupFindings.h"
#include "operations/checks/FreeRoom.h"
#include "operations/checks/ReservedWords.h"
#include "operations/checks/ServerVersion.h"
#include "support/TempFolder.h"

namespace zelvano::operations {
namespace {

// One reported version string and whether RESTORE may go on with it. The name becomes part of the
// test's name, so it must be unique and hold only letters and digits.
struct VersionCase {
  const char* name;
  std::string reported;
  bool restores;
};

class ServerVersionRule : public testing::TestWithParam<VersionCase> {};

TEST_P(ServerVersionRule, onlyAThreeOrLaterServerTakesTheRestore) {
  const auto& c = GetParam();
  // An empty reason means the server is accepted; otherwise the text is what the operator reads,
  // so it must name the version found and say what to install.
  const std::string refusal = RestoreServerRefusal(c.reported).Why();
  EXPECT_EQ(refusal.empty(), c.restores) << refusal;
  if (!c.restores) {
    EXPECT_NE(refusal.find(c.reported), std::string::npos) << "names the version found: " << refusal;
    EXPECT_NE(refusal.find("INSTALAR"), std::string::npos) << refusal;
  }
}

// Covers both forms of the string. Without a product part the build part decides: V3.0.7 passes
// and V2.5.1 is refused. A string with no version in it is refused like an old server, not let
// through.
INSTANTIATE_TEST_SUITE_P(Versions, ServerVersionRule,
                         testing::Values(VersionCase{"fb21", "WI-V2.1.7.18553 Firebird 2.1", false},
                                         VersionCase{"fb25", "LI-V2.5.9.27139 Firebird 2.5", false},
                                         VersionCase{"fb30", "LI-V3.0.11.33637 Firebird 3.0", true},
                                         VersionCase{"fb40", "WI-V4.0.5.3140 Firebird 4.0", true},
                                         VersionCase{"fb50", "LI-V5.0.1.1469 Firebird 5.0", true},
                                         VersionCase{"buildPartOnly", "WI-V3.0.7.33374", true},
                                         VersionCase{"oldBuildPartOnly", "WI-V2.5.1.26351", false},
                                         VersionCase{"malformed", "servidor desconhecido", false},
                                         VersionCase{"empty", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The build part says 6.3 and the product part 2.5. Taking the first number found would make this
// 2.5 server look later than 3.0 and let the restore start on it.
TEST(ServerVersionRule, productPartWinsOverTheBuildPart) {
  // Firebird 2.x reports a build number after the product it descends from in some answers.
  const auto version = ParseServerVersion("WI-V6.3.9.27139 Firebird 2.5");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->major, 2);
  EXPECT_EQ(version->minor, 5);
}

TEST(FreeRoom, questionOnlyWhenTheBytesDoNotFit) {
  // The bytes needed come first, then the bytes free. An exact fit, 100 into 100, raises no
  // question.
  EXPECT_EQ(RoomQuestion("/backup", 100, 100), "");
  // 3 << 30 is 3 × 1024³ bytes, shown as 3,0 GB, and 512 << 20 is shown as 512,0 MB: units of 1024
  // with a decimal comma. The ull suffix matters, as 3 << 30 does not fit a 32-bit int.
  const std::string question = RoomQuestion("/backup", 3ull << 30, 512ull << 20);
  EXPECT_NE(question.find("3,0 GB"), std::string::npos) << question;
  EXPECT_NE(question.find("512,0 MB"), std::string::npos) << question;
  EXPECT_NE(question.find("/backup"), std::string::npos) << question;
}

TEST(FreeRoom, folderNotYetMadeCountsItsParentsFileSystem) {
  test::TempFolder folder;
  const auto existing = FreeBytes(folder.WithSeparator());
  // Neither BACKUP nor NOVA exists, so the search for an existing folder has to climb two levels,
  // not just one.
  const auto missing = FreeBytes(folder.WithSeparator() + "BACKUP/NOVA");
  ASSERT_TRUE(existing);
  ASSERT_TRUE(missing);
  // Same file system; others write meanwhile, so allow some drift.
  EXPECT_NEAR(static_cast<double>(*existing), static_cast<double>(*missing), 64.0 * 1024 * 1024);
}

TEST(ReservedWords, namesAsStoredMatchWithTheirPadding) {
  // The match is on the whole name and its case; only trailing blanks are ignored. ROW is found,
  // while ROWS is not, although it begins with the same letters.
  EXPECT_TRUE(IsReservedSinceFirebird3("ROW"));
  EXPECT_TRUE(IsReservedSinceFirebird3("OFFSET                         "));
  EXPECT_TRUE(IsReservedSinceFirebird3("RDB$RECORD_VERSION"));
  EXPECT_FALSE(IsReservedSinceFirebird3("row"));   // quoted lower case stays usable
  EXPECT_FALSE(IsReservedSinceFirebird3("ROWS"));  // reserved long before 3.0
  EXPECT_FALSE(IsReservedSinceFirebird3("CLIENTE"));
  EXPECT_FALSE(IsReservedSinceFirebird3(""));
}

TEST(BackupFindings, questionListsTheFirstTwentyOfEachKindAndHowManyMore) {
  BackupFindings findings;
  // 23 names against a limit of 20: T1 to T20 are listed, T21 is the first left out, and the
  // remaining 3 are only counted.
  for (int i = 1; i <= 23; ++i) findings.names.push_back("coluna T" + std::to_string(i) + ".ROW");
  findings.users = {"JOAO"};
  const std::string question = FindingsQuestion(findings);
  EXPECT_NE(question.find("\n- coluna T1.ROW\n"), std::string::npos) << question;
  EXPECT_NE(question.find("\n- coluna T20.ROW\n"), std::string::npos) << question;
  EXPECT_EQ(question.find("T21.ROW"), std::string::npos) << question;
  EXPECT_NE(question.find("e mais 3\n"), std::string::npos) << question;
  // The users' section follows the names' own "more", with its own heading.
  EXPECT_LT(question.find("e mais 3"), question.find("Usuários do servidor"));
  EXPECT_NE(question.find("\n- JOAO\n"), std::string::npos) << question;
  // A kind with no findings gets no heading; no UDF was put in.
  EXPECT_EQ(question.find("UDFs"), std::string::npos) << question;

  // Exactly twenty is the boundary: all are listed, and a line saying that more follow would be
  // wrong. The search covers the users' section too, whose single name needs none either.
  findings.names.resize(20);
  EXPECT_EQ(FindingsQuestion(findings).find("e mais"), std::string::npos);
}

TEST(BackupFindings, sysdbaIsNoFinding) {
  // Only the exact name SYSDBA is dropped. sysdba2 stays, so a match by prefix would fail here,
  // and the others keep their order.
  EXPECT_EQ(OtherUsers({"SYSDBA", "JOAO", "sysdba2"}), (std::vector<std::string>{"JOAO", "sysdba2"}));
  EXPECT_TRUE(OtherUsers({"SYSDBA"}).empty());
}

}  // namespace
}  // namespace zelvano::operations
