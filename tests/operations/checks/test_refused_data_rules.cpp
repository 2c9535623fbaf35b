// The text-only parts of finding data Firebird 3.0's restore refuses and of the way on after it:
// the queries and mending SQL built from names, the refusal lines read from the service, the
// conditions kept for the next RESTORE.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/checks/NotNullData.h"
#include "operations/restore/PendingConditions.h"
#include "operations/restore/RestoreRefusal.h"
#include "platform/Files.h"
#include "support/TempFolder.h"

namespace zelvano::operations {
namespace {

// One row of the table: the field type number, the column's default source and the SQL text
// expected back. The fill is pasted into statements, so text and date fills carry their own single
// quotes.
struct FillCase {
  int fieldType;
  std::string defaultSource;
  std::string fill;
};

class FillValueRule : public testing::TestWithParam<FillCase> {};

// A default source wins over the type: the keyword and the white space around it go and the rest
// comes back, so "DEFAULT 7" gives 7. With an empty source the type number picks the zero.
TEST_P(FillValueRule, defaultWithoutItsKeywordElseTheTypesZero) {
  EXPECT_EQ(FillValue(GetParam().fieldType, GetParam().defaultSource), GetParam().fill);
}

// The sources with a keyword cover both letter cases, leading blanks, a trailing CR LF and a line
// feed as separator. CURRENT_TIMESTAMP comes back bare, as an expression for the server to
// evaluate.
INSTANTIATE_TEST_SUITE_P(Types, FillValueRule,
                         testing::Values(FillCase{8, "", "0"}, FillCase{16, "", "0"}, FillCase{27, "", "0"},
                                         FillCase{37, "", "''"}, FillCase{14, "", "''"},
                                         FillCase{261, "", "''"}, FillCase{12, "", "'1900-01-01'"},
                                         FillCase{13, "", "'00:00:00'"},
                                         FillCase{35, "", "'1900-01-01 00:00:00'"}, FillCase{23, "", "false"},
                                         FillCase{8, "DEFAULT 7", "7"},
                                         FillCase{37, "  default 'SP'\r\n", "'SP'"},
                                         FillCase{35, "DEFAULT\nCURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
                                         // Not the keyword: a text that only starts like it.
                                         FillCase{8, "DEFAULTX", "0"}));

TEST(NotNullSql, namesQuotedWithTheirQuotesDoubled_oneUpdatePerTable) {
  // The key's select text ends in a comma and a blank because the query appends its null flags
  // straight after it.
  const RowKey key{"cast(\"ID\" as varchar(64) character set octets), ", {"ID"}};
  // Each column gets its own 1-or-0 flag, since the "or" in the condition alone would not tell
  // which column of the row found is null. The last argument becomes "first 1".
  EXPECT_EQ(
      NullRowsQuery("CLIENTES", key, {"NOME", "Tipo \"A\""}, 1),
      "select first 1 cast(\"ID\" as varchar(64) character set octets), iif(\"NOME\" is null, 1, 0), "
      "iif(\"Tipo \"\"A\"\"\" is null, 1, 0) from \"CLIENTES\" where \"NOME\" is null or \"Tipo \"\"A\"\"\" "
      "is null");
  const NotNullColumn nameColumn{"CLIENTES", "NOME", "", "''"};
  // A filled third member means that NOT NULL comes from a domain; nameColumn leaves it empty, so
  // there the rule sits on the column itself.
  const NotNullColumn groupColumn{"CLIENTES", "GRUPO", "D_GRUPO", "0"};
  EXPECT_EQ(MendingUpdate({nameColumn}),
            "UPDATE \"CLIENTES\" SET \"NOME\" = coalesce(\"NOME\", '') WHERE \"NOME\" IS NULL");
  // With two columns in one UPDATE, a row matched for a null GRUPO may hold a good NOME. The
  // coalesce keeps that NOME and fills just what is null.
  EXPECT_EQ(
      MendingUpdate({nameColumn, groupColumn}),
      "UPDATE \"CLIENTES\" SET \"NOME\" = coalesce(\"NOME\", ''), \"GRUPO\" = coalesce(\"GRUPO\", 0) WHERE "
      "\"NOME\" IS NULL OR \"GRUPO\" IS NULL");
  EXPECT_EQ(SetNotNullStatement(nameColumn), "ALTER TABLE \"CLIENTES\" ALTER \"NOME\" SET NOT NULL");
  // The domain decides the statement: when one is named, the domain is altered and neither the
  // table nor the column appears.
  EXPECT_EQ(SetNotNullStatement(groupColumn), "ALTER DOMAIN \"D_GRUPO\" SET NOT NULL");
  // The text ends with the very UPDATE that MendingUpdate builds for the same columns, so the
  // operator can run what the finding shows.
  EXPECT_EQ(
      NullFinding({{nameColumn, "ID = 2"}, {groupColumn, "ID = 1"}}),
      "CLIENTES: NULL em colunas NOT NULL: NOME (exemplo: ID = 2), GRUPO pelo domínio D_GRUPO (exemplo: ID = "
      "1); para corrigir no servidor 2.x: " +
          MendingUpdate({nameColumn, groupColumn}) + ";");
}

struct RefusalCase {
  const char* nameColumn;
  std::string serviceText;
  std::vector<std::string> found;  // table|column|value|line
};

class RefusalLines : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalLines, validationErrorsReadWithTheServersOwnText) {
  std::vector<std::string> found;
  // Each refusal is flattened into one string, so that a single vector comparison checks the
  // number, the order and all four parts.
  for (const auto& value : RefusedValues(GetParam().serviceText))
    found.push_back(value.table + "|" + value.column + "|" + value.value + "|" + value.line);
  EXPECT_EQ(found, GetParam().found);
}

// Doubled quotes are undone in names and values ("Ta""b" reads as Ta"b) but stay in the kept line,
// which loses its gbak prefix and carriage return. A line without the quoted table and column, or
// cut before the closing quote, yields nothing.
INSTANTIATE_TEST_SUITE_P(
    ServiceText, RefusalLines,
    testing::Values(
        RefusalCase{
            "statusText",
            "validation error for column \"T_NN\".\"B\", value \"*** null ***\"\nwarning -- record could not "
            "be restored\nExiting before completion due to errors",
            {"T_NN|B|*** null ***|validation error for column \"T_NN\".\"B\", value \"*** null ***\""}},
        RefusalCase{
            "verboseLinesWithQuotesInNamesAndValue",
            "gbak:restoring table X\r\ngbak: ERROR:validation error for column \"Ta\"\"b\".\"C d\", value "
            "\"-5\"\r\ngbak: ERROR:validation error for column \"T\".\"C\", value \"a\"\"b\"\r\n",
            {"Ta\"b|C d|-5|validation error for column \"Ta\"\"b\".\"C d\", value \"-5\"",
             "T|C|a\"b|validation error for column \"T\".\"C\", value \"a\"\"b\""}},
        RefusalCase{"otherFailures", "Unexpected end of file\nvalidation error for column B\n", {}},
        RefusalCase{"cutLine", "validation error for column \"T\".\"C\", value \"*** nu", {}}),
    [](const auto& info) { return std::string(info.param.nameColumn); });

TEST(RefusalText, portugueseFirstThenTheServersLine) {
  const auto refused = RefusedValues(
      "validation error for column \"T\".\"B\", value \"*** null ***\"\nvalidation error for column "
      "\"T\".\"C\", value \"-5\"");
  // The value chooses the wording: "*** null ***" is told as NULL in a NOT NULL column, while -5
  // is told as failing the column's condition.
  EXPECT_EQ(
      RefusalText(refused),
      "O Firebird 3.0 recusou um valor da tabela T, coluna B: NULL em coluna NOT NULL (validation error for "
      "column \"T\".\"B\", value \"*** null ***\")\nO Firebird 3.0 recusou um valor da tabela T, coluna C: o "
      "valor -5 não cumpre a condição da coluna (validation error for column \"T\".\"C\", value \"-5\")");
}

TEST(PendingConditions, keptAndReadBack_oneLineEach_unknownLineRefused) {
  test::TempFolder folder;
  PendingConditions pending;
  // The CR, LF and tab inside this CHECK would break a format of one entry per line with
  // tab-separated parts. Each becomes one blank, hence the three blanks expected after the 0.
  pending.statements = {"ALTER DOMAIN \"D\" ADD CHECK (VALUE > 0\r\n\tAND VALUE < 9)",
                        "ALTER TABLE \"T\" ALTER \"C\" SET NOT NULL"};
  pending.columns = {{"T", "C", "", "''"}, {"T", "G", "D", "0"}};
  const std::string path = folder.Write("ZARNEK.FBK.condicoes", pending.Text());
  const auto read = PendingConditions::Read(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->statements,
            (std::vector<std::string>{"ALTER DOMAIN \"D\" ADD CHECK (VALUE > 0   AND VALUE < 9)",
                                      "ALTER TABLE \"T\" ALTER \"C\" SET NOT NULL"}));
  ASSERT_EQ(read->columns.size(), 2u);
  EXPECT_EQ(
      read->columns[1].table + read->columns[1].column + read->columns[1].domain + read->columns[1].fill,
      "TGD0");
  // An empty domain must survive the trip as an empty part; otherwise the fill would move into its
  // place.
  EXPECT_EQ(read->columns[0].domain, "");
  // A file that does not exist gives an empty result and no exception, unlike the unreadable one
  // below.
  EXPECT_FALSE(PendingConditions::Read(folder.WithSeparator() + "nada"));
  // One unknown line refuses the whole file, even after a good "sql" line, so that no condition is
  // dropped in silence.
  EXPECT_THROW(PendingConditions::Read(folder.Write("x", "sql\tA\nzzz\tB\n")), std::runtime_error);
}

TEST(WayBack, namesTheCopyAndThatItNeedsAnOldServer_onlyWhereTheCopyIs) {
  test::TempFolder folder;
  const std::string backupFolder = platform::FromPath(folder.Path());
  // The same folder is asked twice: the text stays empty until the copy is there.
  EXPECT_EQ(WayBackText(backupFolder), "");
  // WayBackText receives just the folder, so it has to find the copy under this name by itself.
  const std::string copy = folder.Write("BDZARNEK.FDB", "2.x");
  const std::string text = WayBackText(backupFolder);
  EXPECT_NE(text.find(copy + ", que só um servidor Firebird 2.x abre"), std::string::npos) << text;
}

}  // namespace
}  // namespace zelvano::operations
