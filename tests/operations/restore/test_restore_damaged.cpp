// RESTORE of a backup that was cut short or damaged: the server's restore service may end
// without an error, so RESTORE checks the database it made and the records per table. Each
// such RESTORE fails, is not green, leaves no database behind, and the next one of the good
// backup works.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "operations/record/BackupRecord.h"
#include "platform/Files.h"
#include "support/MigrationFixture.h"

using namespace zelvano;
using namespace zelvano::operations;
using namespace zelvano::test;

namespace {

const char* const kRemoved = "............Banco de dados incompleto removido..................";
const char* const kClosing = "............Restore Concluido..................";

// 3000 rows whose padding the backup compresses, so that a damaged run can be found.
const char* const kItens =
    "create table itens (id integer not null primary key, nome varchar(60), pad varchar(200));\n"
    "create table vazia (id integer);\n"
    "commit;\n"
    "set term ^;\n"
    "execute block as declare i integer = 0; begin while (i < 3000) do begin\n"
    "  insert into itens values (:i, 'ITEM ' || :i, rpad('', 150, 'Z')); i = i + 1; end end^\n"
    "set term ;^\n";

// Flips `mask` in the count byte of the first compressed run of 'Z' after row 1500.
std::string FlipInRun(std::string bytes, unsigned char mask) {
  const auto row = bytes.find("ITEM 1500");
  const auto run = bytes.find("\x81Z", row);
  if (row == std::string::npos || run == std::string::npos)
    throw std::runtime_error("no compressed run found");
  bytes[run] = static_cast<char>(static_cast<unsigned char>(bytes[run]) ^ mask);
  return bytes;
}

class DamagedRestoreTest : public DatabaseMigrationTest {
 protected:
  DamagedRestoreTest() : DatabaseMigrationTest(kItens) {}
  void SetUp() override {
    DatabaseMigrationTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    BackUpForRestore();
    good_ = FileBytes(BackupFile());
    console_.answer = true;  // restore a backup file its record cannot prove
  }

  // The record keeps its counts but not the file's size and SHA-256, which would refuse the damage
  // before the service starts: what is tested here is what the restore itself lets through.
  void PutBackup(const std::string& bytes) const {
    std::ofstream(BackupFile(), std::ios::binary | std::ios::trunc) << bytes;
    auto record = *BackupRecord::Read(BackupFile() + ".tabelas");
    record.size.reset();
    record.sha256.clear();
    std::string error;
    if (!platform::WriteFileWhole(BackupFile() + ".tabelas", record.Text(), error))
      throw std::runtime_error(error);
  }

  void ExpectRestoredWhole() {
    console_ = RecordingConsole();
    console_.answer = true;
    ASSERT_EQ(Restore(), "");
    EXPECT_EQ(console_.lines.back(), kClosing);
    EXPECT_TRUE(
        Logged("............Contagem de registros conferida: 2 tabelas, 3000 registros.................."));
    EXPECT_NE(Isql(Database(), "select count(*) from itens;").find("3000"), std::string::npos);
    EXPECT_EQ(console_.completed.count(Operation::Restore), 1u);
  }

  std::string good_;
};

}  // namespace

TEST_F(DamagedRestoreTest, cutOrDamagedBackup_failsNotGreenNoDatabaseLeftThenGoodBackupRestores) {
  const std::size_t size = good_.size();
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> damage;
    bool createsDatabase;
  } cases[] = {
      {"cut at 1%", [&](const std::string& b) { return b.substr(0, size / 100); }, true},
      {"cut at 50%", [&](const std::string& b) { return b.substr(0, size / 2); }, true},
      {"cut at 99%", [&](const std::string& b) { return b.substr(0, size * 99 / 100); }, true},
      {"header only", [](const std::string& b) { return b.substr(0, 10); }, false},
      {"run length off by one", [](const std::string& b) { return FlipInRun(b, 0x01); }, true},
      {"run turned literal", [](const std::string& b) { return FlipInRun(b, 0x80); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutBackup(c.damage(good_));
    console_ = RecordingConsole();
    console_.answer = true;

    const std::string message = Restore();

    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(Logged(kClosing));
    EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
    EXPECT_FALSE(Exists(Database()));
    if (c.createsDatabase) {
      EXPECT_TRUE(Logged(kRemoved));
    }
  }
  PutBackup(good_);
  ExpectRestoredWhole();
}

TEST_F(DamagedRestoreTest, countsThatDifferFromTheBackups_listedTableByTableAndNoDatabaseLeft) {
  {
    std::ofstream counts(BackupFile() + ".tabelas", std::ios::binary | std::ios::trunc);
    counts << "# servidor: teste\r\n# data: hoje\r\nITENS\t3001\r\nVAZIA\t0\r\nSUMIDA\t5\r\n";
  }
  const std::string message = Restore();
  EXPECT_NE(message.find("2 tabela(s)"), std::string::npos) << message;
  EXPECT_TRUE(Logged("Tabela ITENS: 3001 registros no backup, 3000 restaurados"));
  EXPECT_TRUE(Logged("Tabela SUMIDA: 5 registros no backup, nenhum restaurado"));
  EXPECT_EQ(console_.lines.back(), kRemoved);
  EXPECT_FALSE(Exists(Database()));
  EXPECT_EQ(console_.completed.count(Operation::Restore), 0u);
}

TEST_F(DamagedRestoreTest, backupMadeElsewhereWithoutCounts_oneLineSaysSoAndRestoreCompletes) {
  std::filesystem::remove(BackupFile() + ".tabelas");
  console_.answer = false;
  ASSERT_EQ(Restore(), "");
  EXPECT_TRUE(console_.questions.empty());
  EXPECT_TRUE(Logged("............Contagem de registros não conferida: " + BackupFile() +
                     ".tabelas não encontrado.................."));
  EXPECT_EQ(console_.lines.back(), kClosing);
  EXPECT_EQ(console_.completed.count(Operation::Restore), 1u);
}

TEST_F(DamagedRestoreTest, databaseThatExistedBefore_isNeverRemoved) {
  CreateDatabase(Database(), "create table outra (id integer);\ninsert into outra values (42);\n");
  PutBackup(good_.substr(0, good_.size() / 2));
  EXPECT_FALSE(Restore().empty());
  EXPECT_FALSE(Logged(kRemoved));
  EXPECT_NE(Isql(Database(), "select id from outra;").find("42"), std::string::npos);
}
