/*
 * Exercises the chain that proves a restore complete: row counts are taken from gbak's output,
 * stored with the backup's details in a text record, read back, and compared with the counts of a
 * restore. TableCountReader takes the output line by line and depends on its order, since a count
 * belongs to the table named before it. BackupRecord turns itself into text that
 * platform::WriteFileWhole stores, and its Read accepts that text again, refusing malformed lines.
 * CountDifferences then puts two sets of counts side by side and words what differs.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "operations/record/BackupRecord.h"
#include "platform/Files.h"
#include "support/RaisedError.h"
#include "support/TempFolder.h"

using namespace zelvano;
using namespace zelvano::operations;

namespace {

// A new reader for each call, so no current table or count carries over from one output to the
// next.
TableCounts Read(const std::vector<std::string>& lines) {
  TableCountReader reader;
  for (const auto& line : lines) reader.Note(line);
  return reader.Counts();
}

}  // namespace

TEST(TableCountReaderTest, backupOutput_lastCountOfEachTable) {
  // The counts within one table are running totals, so the last replaces those before it: GRANDE
  // ends at 20417, not at the sum of the three. A name runs to the end of its line, blanks
  // included, and a table with 0 records keeps its entry.
  EXPECT_EQ(
      Read({"gbak:writing domains", "gbak:    writing data for table GRANDE", "gbak:10000 records written",
            "gbak:20000 records written", "gbak:20417 records written",
            "gbak:    writing data for table Com Espaço", "gbak:1 records written",
            "gbak:    writing data for table VAZIA", "gbak:0 records written", "gbak:writing triggers"}),
      (TableCounts{{"GRANDE", 20417}, {"Com Espaço", 1}, {"VAZIA", 0}}));
}

TEST(TableCountReaderTest, restoreOutputWithTheSameTableTwice_recordsAddUp) {
  // What a damaged backup gives: the table's data is read again after the damage.
  EXPECT_EQ(Read({"gbak:restoring data for table GRANDE ",
                  "gbak:adjusting an invalid decompression length from 94 to 13 ",
                  "gbak:   9873 records restored ", "gbak:do not recognize table attribute 0 -- continuing ",
                  "gbak:restoring data for table GRANDE ", "gbak:   10000 records restored ",
                  "gbak:   40112 records restored ", "gbak:restoring data for table CLIENTES ",
                  "gbak:   2 records restored ", "gbak:    restoring index RDB$PRIMARY1 "}),
            (TableCounts{{"GRANDE", 49985}, {"CLIENTES", 2}}));
}

TEST(TableCountReaderTest, linesThatOnlyLookLikeCounts_areIgnored) {
  // The first count has no table before it and is dropped. Naming A is enough to record it with 0,
  // and neither the count that is no number nor the closing line's byte total changes that.
  EXPECT_EQ(Read({"gbak:12 records written", "gbak:    writing data for table A", "gbak:x records written",
                  "gbak:closing file, committing, and finishing. 2048 bytes written"}),
            (TableCounts{{"A", 0}}));
}

TEST(BackupRecordTest, writtenWholeAndReadBack) {
  test::TempFolder folder;
  const std::string path = platform::FromPath(folder.Path() / "B.FBK.tabelas");
  // Names with blanks, a colon followed by a blank, and a negative generator value are here
  // because they could be confused with the record's own separators and signs.
  const BackupRecord record{
      "LI-V3.0.11 Firebird 3.0",
      "2024-05-01 10:30:00 UTC",
      10329368,
      std::string(64, 'a'),
      {{"CLIENTES", 2}, {"Com Espaço", 1}, {"VAZIA", 0}},
      DatabaseCatalog{{{"G_CLIENTES", 41}, {"G NEGATIVO", -3}},
                      {{"IX_NOME", {"CLIENTES", false}}, {"RDB$PRIMARY1", {"CLIENTES", true}}},
                      {{"F_ABS", {"ib_udf", "IB_UDF_abs"}}},
                      {"P_TOTAL"},
                      {"T_CLIENTES", "T: DOIS PONTOS"},
                      {"V_CLIENTES"},
                      "WIN1252"},
      std::vector<std::string>{"JOAO", "MARIA SILVA"},
      {}};
  std::string error;
  ASSERT_TRUE(platform::WriteFileWhole(path, record.Text(), error)) << error;
  // Fields are parted by tabs, so names may hold blanks, and the key ends at the first colon, so
  // "T: DOIS PONTOS" survives. Generators come out by name, not in the order given above: the
  // blank in "G NEGATIVO" sorts before the underscore.
  EXPECT_EQ(
      folder.Read("B.FBK.tabelas"),
      "# servidor: LI-V3.0.11 Firebird 3.0\r\n# data: 2024-05-01 10:30:00 UTC\r\n# tamanho: 10329368\r\n"
      "# sha256: " +
          std::string(64, 'a') +
          "\r\n# charset: WIN1252\r\n# gerador: G NEGATIVO\t-3\r\n# gerador: G_CLIENTES\t41\r\n"
          "# indice: IX_NOME\tCLIENTES\tinativo\r\n# indice: RDB$PRIMARY1\tCLIENTES\tativo\r\n"
          "# udf: F_ABS\tib_udf\tIB_UDF_abs\r\n# procedure: P_TOTAL\r\n# trigger: T_CLIENTES\r\n"
          "# trigger: T: DOIS PONTOS\r\n# view: V_CLIENTES\r\n# usuarios: JOAO\tMARIA SILVA\r\n"
          "CLIENTES\t2\r\nCom Espaço\t1\r\nVAZIA\t0\r\n");
  // No partial file may remain beside the record once the write has succeeded.
  EXPECT_FALSE(std::filesystem::exists(path + ".parcial"));
  const auto read = BackupRecord::Read(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->serverVersion, record.serverVersion);
  EXPECT_EQ(read->date, record.date);
  EXPECT_EQ(read->size, record.size);
  EXPECT_EQ(read->sha256, record.sha256);
  EXPECT_EQ(read->counts, record.counts);
  EXPECT_EQ(read->catalog, record.catalog);
  EXPECT_EQ(read->users, record.users);
  // A record that does not exist is an empty result, not an error; exceptions are kept for one
  // that cannot be understood.
  EXPECT_EQ(BackupRecord::Read(path + ".outro"), std::nullopt);

  // A server with no user but SYSDBA: recorded as none, not as not recorded.
  BackupRecord alone = record;
  // emplace makes the optional hold an empty list, which is written as the key with nothing after
  // it. Leaving the optional empty would mean the users were not recorded.
  alone.users.emplace();
  ASSERT_TRUE(platform::WriteFileWhole(path, alone.Text(), error)) << error;
  EXPECT_NE(folder.Read("B.FBK.tabelas").find("\r\n# usuarios:\r\n"), std::string::npos);
  EXPECT_EQ(BackupRecord::Read(path)->users, std::vector<std::string>{});
}

// A record written before the size and SHA-256 were kept, or with "#" lines of a later program.
TEST(BackupRecordTest, olderRecordWithoutSizeAndHash_readWithItsCounts) {
  test::TempFolder folder;
  const std::string path = folder.Write(
      "B.FBK.tabelas", "# servidor: WI-V2.5.9\r\n# data: hoje\r\n# geradores: 3\r\nCLIENTES\t2\r\n");
  const auto read = BackupRecord::Read(path);
  ASSERT_TRUE(read);
  // What the record lacks stays distinguishable from what is empty: no size, catalog or user list
  // at all, rather than zero or empty ones. "geradores" is an unknown key, not "gerador", so it is
  // skipped and does not bring a catalog into being.
  EXPECT_EQ(read->size, std::nullopt);
  EXPECT_EQ(read->sha256, "");
  EXPECT_EQ(read->counts, (TableCounts{{"CLIENTES", 2}}));
  EXPECT_EQ(read->catalog, std::nullopt);
  EXPECT_EQ(read->users, std::nullopt);
}

TEST(BackupRecordTest, lineNotOfTheForm_raisesNamingIt) {
  test::TempFolder folder;
  // A count must be a whole non-negative number after a tab and a non-empty name, though
  // generators may be negative. The hash needs 64 hexadecimal digits, so both "abc" and 64 times
  // "G" fail. An index needs its table and one of the two known states, and a view takes no second
  // field.
  for (const std::string& line : std::vector<std::string>{
           "CLIENTES 2", "CLIENTES\t", "CLIENTES\t-2", "\t2", "CLIENTES\t2x", "# tamanho: 12x", "# tamanho: ",
           "# sha256: abc", "# sha256: " + std::string(64, 'G'), "# gerador: G", "# gerador: G\t4x",
           "# gerador: \t4", "# indice: IX\tT\tligado", "# indice: IX\tT", "# udf: F\tlib", "# view: V\tX"}) {
    const std::string path = folder.Write("B.FBK.tabelas", "# data: hoje\r\n" + line + "\r\n");
    const auto error = test::RaisedError<std::runtime_error>([&] { BackupRecord::Read(path); });
    EXPECT_NE(error.find(line), std::string::npos) << "accepted or not named: " << line << ": " << error;
  }
}

// The backup file's proof given twice proves nothing: dropped and named; any other line given twice
// is refused, as a line not of the form is; keys this program does not know may repeat.
TEST(BackupRecordTest, lineGivenTwice_proofDroppedOthersRefused) {
  test::TempFolder folder;
  const std::string sha(64, 'a');
  // Both repeats carry the same values as the first lines, and the proof is dropped all the same.
  const std::string path = folder.Write("B.FBK.tabelas", "# tamanho: 10\r\n# sha256: " + sha +
                                                             "\r\n# tamanho: 10\r\n# sha256: " + sha +
                                                             "\r\n# futuro: 1\r\n# futuro: 2\r\nT\t1\r\n");
  const auto read = BackupRecord::Read(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size, std::nullopt);
  EXPECT_EQ(read->sha256, "");
  EXPECT_EQ(read->repeated, (std::vector<std::string>{"tamanho", "sha256"}));
  EXPECT_EQ(read->counts, (TableCounts{{"T", 1}}));
  // Most of these differ in value from the line they repeat, as generator G with 9 against 1: the
  // name or key alone makes a repeat. The empty charset and user list in the base text count as
  // given too.
  for (const std::string& line : std::vector<std::string>{
           "T\t2", "# servidor: outro", "# data: ontem", "# charset: WIN1252", "# usuarios: ANA",
           "# gerador: G\t9", "# indice: IX\tT\tinativo", "# udf: F\tlib\tf", "# view: V"}) {
    const std::string twice =
        folder.Write("C.FBK.tabelas",
                     "# servidor: um\r\n# data: hoje\r\n# charset: \r\n# usuarios:\r\n# gerador: G\t1\r\n"
                     "# indice: IX\tT\tativo\r\n# udf: F\tlib\tf\r\n# view: V\r\nT\t1\r\n" +
                         line + "\r\n");
    const auto error = test::RaisedError<std::runtime_error>([&] { BackupRecord::Read(twice); });
    EXPECT_NE(error.find("Linha repetida em " + twice + ": " + line), std::string::npos)
        << line << ": " << error;
  }
}

TEST(CountDifferencesTest, eachKindOfDifference_oneLinePerTable) {
  const TableCounts backedUp{{"A", 5}, {"B", 3}, {"VAZIA", 0}, {"SUMIDA", 7}};
  // VAZIA is missing from the restored counts, but with 0 records in the backup that is no
  // difference.
  EXPECT_TRUE(CountDifferences(backedUp, {{"A", 5}, {"B", 3}, {"SUMIDA", 7}}).empty());
  // Tables of the backup come first, with a missing one worded apart from a short one, then those
  // found only in the restore. B agrees and is left out.
  EXPECT_EQ(CountDifferences(backedUp, {{"A", 4}, {"B", 3}, {"NOVA", 1}}),
            (std::vector<std::string>{"Tabela A: 5 registros no backup, 4 restaurados",
                                      "Tabela SUMIDA: 7 registros no backup, nenhum restaurado",
                                      "Tabela NOVA: fora da contagem do backup, 1 registros restaurados"}));
}
