// BACKUP hashes its backup file while the service writes it: the record holds what sha256sum
// says of the finished file, from either server, also where an interrupted BACKUP left a shorter
// backup file of its own under the service's temporary name (the service writes over a file it
// finds there without emptying it first).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "operations/record/BackupRecord.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

// Enough rows for a backup file of a few megabytes, written over some time.
const char* const kRows = R"SQL(
create table linhas (id integer not null primary key, texto varchar(200));
commit;
set term ^;
execute block as declare i integer = 0; begin
  while (i < 60000) do begin insert into linhas values (:i, rpad('linha ' || :i, 200, 'x')); i = i + 1; end
end^
set term ;^
commit;
)SQL";

// What an interrupted BACKUP left, shorter than the backup file to come.
constexpr std::uint64_t kLeftSize = std::uint64_t{1} << 20;
void LeaveInterruptedBackupFile(const std::string& path) {
  std::ofstream(path, std::ios::binary) << std::string(kLeftSize, 'Z');
}

void ExpectRecordedHashIsTheFiles(const ServerSettings& server, const std::string& backupFile) {
  const auto record = BackupRecord::Read(backupFile + ".tabelas");
  ASSERT_TRUE(record.has_value());
  const auto summed = RunWithCredentials(server, {"sha256sum", backupFile});
  ASSERT_EQ(summed.exitCode, 0) << summed.output;
  EXPECT_EQ(summed.output.substr(0, summed.output.find(' ')), record->sha256);
  // Longer than what the interrupted BACKUP left, which would otherwise pass for its start.
  EXPECT_GT(record->size.value_or(0), kLeftSize);
}

class BackupFileHashTest : public DatabaseMigrationTest {
 protected:
  BackupFileHashTest() : DatabaseMigrationTest(kRows) {}
};

class OldServerBackupFileHashTest : public OldServerMigrationTest {
 protected:
  OldServerBackupFileHashTest() : OldServerMigrationTest(kRows) {}
};

}  // namespace

TEST_F(BackupFileHashTest, hashedWhileWritten_overAnInterruptedBackupsFile_isSha256sumsOfTheFile) {
  WriteUsualSettings();
  ASSERT_EQ(Backup(), "");
  ExpectRecordedHashIsTheFiles(server_, BackupFile());
  // Again, the database back from its copy, over what an interrupted BACKUP left.
  std::filesystem::rename(platform::ToPath(DatabaseCopy()), platform::ToPath(Database()));
  LeaveInterruptedBackupFile(BackupFile() + ".parcial");
  ASSERT_EQ(Backup(), "");
  ExpectRecordedHashIsTheFiles(server_, BackupFile());
  EXPECT_FALSE(Exists(BackupFile() + ".parcial"));
}

TEST_F(OldServerBackupFileHashTest, fromTheOldServer_overAnInterruptedBackupsFile_isSha256sumsOfTheFile) {
  WriteOldServerSettings();
  std::filesystem::create_directory(platform::ToPath(BackupFolder()));
  LeaveInterruptedBackupFile(BackupFile() + ".parcial");
  ASSERT_EQ(Backup(), "");
  ExpectRecordedHashIsTheFiles(old_, BackupFile());
  EXPECT_FALSE(Exists(BackupFile() + ".parcial"));
}
