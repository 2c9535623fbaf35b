/*
 * Feeds lines of gbak output to a ServiceOutputCheck and checks whether the run counts as failed
 * and what is reported. Fed notes the lines in order on a check made by ForBackup or ForRestore,
 * and the tests then read Failed and Report. The two kinds judge differently: a backup that logs
 * an ERROR line can still pass, while a restore fails on signs of unfinished work even when its
 * usual last line follows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "firebird/ServiceOutputCheck.h"

using zelvano::firebird::ServiceOutputCheck;

namespace {

// The check is taken by value and returned, so each test judges a state of its own that holds just
// the lines it passed.
ServiceOutputCheck Fed(ServiceOutputCheck check, const std::vector<std::string>& lines) {
  for (const auto& line : lines) check.Note(line);
  return check;
}

}  // namespace

TEST(BackupOutputCheck, completedBackup_isNoFailure) {
  const auto check = Fed(ServiceOutputCheck::ForBackup(),
                         {"gbak:readied database /d/b.fdb for backup", "gbak:writing data for table CLIENTES",
                          "gbak:closing file, committing, and finishing. 2048 bytes written"});
  EXPECT_FALSE(check.Failed());
}

TEST(BackupOutputCheck, exitingBeforeCompletion_failsWithTheErrorLines) {
  const auto check =
      Fed(ServiceOutputCheck::ForBackup(),
          {"gbak:writing data for table CLIENTES", "gbak: ERROR:I/O error during \"write\" operation",
           "gbak: ERROR:    No space left on device", "gbak:writing data for table PEDIDOS",
           "gbak:Exiting before completion due to errors"});
  ASSERT_TRUE(check.Failed());
  // The report keeps the order of arrival and joins lines with a newline, with none at the end.
  // The PEDIDOS line is left out although it stands between two reported ones.
  EXPECT_EQ(check.Report(),
            "gbak: ERROR:I/O error during \"write\" operation\ngbak: ERROR:    No space left on device\n"
            "gbak:Exiting before completion due to errors");
}

TEST(BackupOutputCheck, errorLinesAlone_areNoFailure) {
  // A backup reports recoverable trouble as ERROR lines and still completes.
  const auto check = Fed(ServiceOutputCheck::ForBackup(), {"gbak: ERROR: something", "gbak:closing file"});
  EXPECT_FALSE(check.Failed());
}

TEST(RestoreOutputCheck, eachSignOfAnUnfinishedRestore_fails) {
  const std::vector<std::string> signs = {
      "gbak:Database is not online due to failure to activate one or more indices.",
      "gbak:cannot commit index IDX_PEDIDOS_CLIENTE",
      "gbak: ERROR:    Index \"UNQ_CLIENTES\" failed to activate because:",
      "gbak:Exiting before completion due to errors",
      // A cut backup: the restore asks for the next volume, or the file ends early.
      "Done with volume #1, \"ZARNEK.FBK\"\tPress return to reopen that file, or type a new",
      "ERROR: Backup incomplete",
      "gbak: ERROR:Unexpected end of file on backup file ZARNEK.FBK",
      // A damaged backup: the restore skips what it cannot read.
      "gbak:adjusting an invalid decompression length from 94 to 13 ",
      "gbak:do not recognize table attribute 0 -- continuing ",
      "gbak: ERROR:expected backup description record",
  };
  for (const auto& sign : signs) {
    // The closing line comes after the sign on purpose: a normal ending must not clear a failure
    // already noted.
    const auto check = Fed(ServiceOutputCheck::ForRestore(), {"gbak:restoring data for table CLIENTES", sign,
                                                              "gbak:finishing, closing, and going home"});
    ASSERT_TRUE(check.Failed()) << sign;
    EXPECT_NE(check.Report().find(sign), std::string::npos) << sign;
    EXPECT_EQ(check.Report().find("going home"), std::string::npos) << sign;
  }
}

TEST(RestoreOutputCheck, completedRestore_isNoFailure) {
  // These good lines resemble bad ones: "gbak:adjusting" also opens the decompression length sign,
  // so matching on that prefix alone would fail a completed restore.
  const auto check =
      Fed(ServiceOutputCheck::ForRestore(),
          {"gbak:opened file /k/b.fbk", "gbak:activating and creating deferred index IDX_A",
           "gbak:finishing, closing, and going home", "gbak:adjusting the ONLINE and FORCED WRITES flags"});
  EXPECT_FALSE(check.Failed());
}
