/*
 * Runs RESTORE on a small database that SetUp has created and backed up, and checks what the
 * operator sees and what is left on disk. A test may first change the settings, the files beside
 * the program or the backup folder, then calls Restore(), which returns an empty string on success
 * and the error text otherwise. The outcome is read from console_ (log lines, clears, pauses,
 * completed operations) and from the database itself through Isql. Refused restores must leave
 * Operation::Restore out of console_.completed, and either no database or the one already there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/Files.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const char* const kCopyError = "... ERRO NA COPIA DO ARQUIVO FBCLIENT.DLL...........";
const char* const kVersionLine = "............Servidor Firebird: ";
// The backup file's size checked before the service starts; its SHA-256, computed while the
// service reads the file, proven once the service ends.
const char* const kBackupChecked[] = {
    "............Conferindo o arquivo de backup (tamanho e SHA-256)..................",
    "............O SHA-256 é conferido enquanto o serviço lê o arquivo; o RESTORE só se conclui se ele "
    "conferir..................",
    "............Arquivo de backup conferido: é o que o BACKUP gravou.................."};

const std::vector<std::string> kClosingLines = {
    ".........................................................", "", "", "",
    "............Restore Concluido..................",
};

// A BACKUP has run: the backup file is in place and the database path is free.
class RestoreTest : public DatabaseMigrationTest {
 protected:
  // The row with 'MARIA' is the proof RestoredRows looks for, so the two must change together.
  RestoreTest()
      : DatabaseMigrationTest(
            "create table clientes (id integer primary key, nome varchar(40));\n"
            "insert into clientes values (7, 'MARIA');\n") {}
  void SetUp() override {
    DatabaseMigrationTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so without this
    // check the backup would run on a fixture that is not ready.
    if (IsSkipped() || HasFailure()) return;
    BackUpForRestore();
  }

  std::vector<std::string> LastLines(std::size_t count) const {
    // Stepping back further than the list is long would be undefined behaviour; a short log is
    // returned whole, and a comparison with a longer expected list then fails normally.
    if (console_.lines.size() < count) return console_.lines;
    return {console_.lines.end() - static_cast<long>(count), console_.lines.end()};
  }

  bool RestoredRows() const {
    return Isql(Database(), "select nome from clientes;").find("MARIA") != std::string::npos;
  }
};

}  // namespace

TEST_F(RestoreTest, clearsLogPausesRestoresAndCloses) {
  console_.lines = {"linha do backup"};
  ASSERT_EQ(Restore(), "");
  EXPECT_EQ(console_.clears, 1);
  EXPECT_EQ(console_.pauses, std::vector<int>{3000});
  // Five closing lines plus five: the log needs at least 11 lines, which also keeps the fixed
  // indexes 0 to 3 below in range.
  ASSERT_GT(console_.lines.size(), kClosingLines.size() + 5);
  EXPECT_EQ(console_.lines[0].rfind(kVersionLine, 0), 0u) << console_.lines[0];
  EXPECT_EQ(console_.lines[1], kBackupChecked[0]);
  EXPECT_EQ(console_.lines[2], kBackupChecked[1]);
  EXPECT_EQ(console_.lines[3].rfind("gbak:", 0), 0u) << console_.lines[3];
  // With no "gbak:" line this stays 0, and the check below then meets kBackupChecked[0] at index 1
  // instead of kBackupChecked[2] and fails.
  std::size_t lastServiceLine = 0;
  for (std::size_t i = 0; i < console_.lines.size(); ++i)
    if (console_.lines[i].rfind("gbak:", 0) == 0) lastServiceLine = i;
  ASSERT_LT(lastServiceLine + 1, console_.lines.size());
  EXPECT_EQ(console_.lines[lastServiceLine + 1], kBackupChecked[2]);
  EXPECT_EQ(LastLines(kClosingLines.size()), kClosingLines);
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1u);
  EXPECT_TRUE(RestoredRows());
}

TEST_F(RestoreTest, clientLibraryMissing_copyErrorLineFirstAndRestoreStillRuns) {
  programSettings_.firebird3Client = program_.WithSeparator() + "nao-existe/libfbclient.so";
  Restart();
  ASSERT_EQ(Restore(), "");
  ASSERT_GT(console_.lines.size(), 3u);
  EXPECT_EQ(console_.lines.front(), kCopyError);
  // The copy error takes index 0, so the lines after it move down by one: the version from 0 to 1,
  // the first service line from 3 to 4.
  EXPECT_EQ(console_.lines[1].rfind(kVersionLine, 0), 0u) << console_.lines[1];
  EXPECT_EQ(console_.lines[4].rfind("gbak:", 0), 0u) << console_.lines[4];
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1u);
  EXPECT_TRUE(RestoredRows());
}

TEST_F(RestoreTest, clientLibraryBesideProgram_isOverwrittenAndUsed) {
  // Text that no loader accepts as a library, so the byte comparison passes only if RESTORE
  // replaced it.
  program_.Write("libfbclient.so", "uma biblioteca antiga");
  ASSERT_EQ(Restore(), "");
  EXPECT_TRUE(FileBytes(program_.WithSeparator() + "libfbclient.so") ==
              FileBytes(programSettings_.firebird3Client))
      << "the client library beside the program is not the one copied";
  EXPECT_NE(console_.lines.front(), kCopyError);
  // BACKUP (in SetUp) went through the system's library; RESTORE loads the copy it just made.
  EXPECT_EQ(operations_->Backup().LastCall().clientLibrary, "libfbclient.so");
  EXPECT_EQ(operations_->Restore().LastCall().clientLibrary, program_.WithSeparator() + "libfbclient.so");
  EXPECT_TRUE(RestoredRows());
}

TEST_F(RestoreTest, secondRestore_meetsTheDatabaseAndLeavesItAlone) {
  ASSERT_EQ(Restore(), "");
  // Row 8 is added after the backup was made, so it survives only if the second RESTORE leaves the
  // database untouched.
  Isql(Database(), "insert into clientes values (8, 'DEPOIS');\ncommit;\n");
  // Drops the first RESTORE's completed mark, which would otherwise make the count of 0 below
  // fail.
  console_ = RecordingConsole();

  const std::string message = Restore();

  EXPECT_NE(message.find(Database()), std::string::npos) << message;
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
  EXPECT_NE(LastLines(1), std::vector<std::string>{kClosingLines.back()});
  EXPECT_NE(Isql(Database(), "select nome from clientes where id = 8;").find("DEPOIS"), std::string::npos);
  EXPECT_EQ(operations_->Restore().BackupFiles, std::vector<std::string>{BackupFile()});
}

// Conditions kept for an earlier database would be put back on the new one by the next click.
TEST_F(RestoreTest, conditionsFileThatCannotBeRemoved_nothingRestored) {
  // A directory with another one inside cannot be removed by a plain delete, which gives the
  // directory_not_empty error expected in the message.
  std::filesystem::create_directories(BackupFile() + ".condicoes/dentro");

  const std::string message = Restore();

  EXPECT_EQ(message, "Não foi possível remover " + BackupFile() + ".condicoes, de um RESTORE anterior: " +
                         platform::ErrorCodeText(std::make_error_code(std::errc::directory_not_empty)) +
                         ". Nada foi restaurado.");
  EXPECT_FALSE(Exists(Database()));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}

TEST_F(RestoreTest, portNotAWholeNumber_conversionErrorNoRestore) {
  WriteSettings("localhost", "porta", Database(), BackupFolder(), "ZARNEK.FBK");
  EXPECT_EQ(Restore(), "'porta' is not a valid integer value");
  // One clear and no lines: the log is emptied before the port is converted, and the conversion
  // fails before anything is written.
  EXPECT_TRUE(console_.lines.empty());
  EXPECT_EQ(console_.clears, 1);
  EXPECT_FALSE(Exists(Database()));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}
