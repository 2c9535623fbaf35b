/*
 * Drives TMigracao, which holds the migration's settings as properties, reads and writes
 * migracao.ini and reads config.ini, both in the program's folder. Errors from the INI store do
 * not leave it as exceptions: it passes them as warnings to its Aviso and returns empty text. The
 * fixture makes a temporary folder the program's folder and records the warnings in a vector, so a
 * test acts on the object and then checks the returned values, the warnings and the bytes on disk.
 * ReadMigracaoSettings is tested through the same object, since it fills a value of its own and
 * the object's properties in one call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "settings/Migracao.h"
#include "settings/MigracaoSettings.h"
#include "support/TempFolder.h"

namespace zelvano::settings {
namespace {

// Takes the place of the message box. TMigracao owns this object through a unique_ptr, so the
// texts go into a vector outside it that the test can still reach.
class RecordingAviso : public Aviso {
 public:
  explicit RecordingAviso(std::vector<std::string>& shown) : shown_(shown) {}
  void MsgWarning(const std::string& contents) override { shown_.push_back(contents); }

 private:
  // A reference, not a copy: the vector must outlive this object.
  std::vector<std::string>& shown_;
};

class MigracaoTest : public testing::Test {
 protected:
  test::TempFolder folder;
  std::vector<std::string> warnings;
  // Must stay the last member: its initialiser uses `warnings` and `folder`, and members are built
  // in the order of declaration and destroyed in reverse.
  TMigracao migra{std::make_unique<RecordingAviso>(warnings), folder.WithSeparator()};
};

TEST_F(MigracaoTest, newObjectIsEmptyWithVersaoFbZero) {
  EXPECT_EQ(migra.Host(), "");
  EXPECT_EQ(migra.Porta(), "");
  EXPECT_EQ(migra.DataBase(), "");
  EXPECT_EQ(migra.Localbackup(), "");
  EXPECT_EQ(migra.NomeBackup(), "");
  EXPECT_EQ(migra.VersaoFb(), 0);
}

// Missing files are a normal state, as before the first write, and must not bring up a warning. A
// file that exists but cannot be read does bring one up.
TEST_F(MigracaoTest, withoutFilesEveryReadIsEmptyAndShowsNoBox) {
  for (const char* key : {"HOST", "PORTA", "DATABASE", "LOCALBACKUP", "NOMEBACKUP"})
    EXPECT_EQ(migra.ConfigIni("MIGRACAO", key), "");
  EXPECT_EQ(migra.ConfigLocal("CONEXAO", "CAMINHO"), "");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MigracaoTest, firstWriteCreatesFileWithSectionAndKey) {
  // GravaIni returns empty text on success and after a refused write alike, so only the warnings
  // tell the two apart.
  EXPECT_EQ(migra.GravaIni("MIGRACAO", "HOST", "LOCALHOST"), "");
  EXPECT_EQ(folder.Read("migracao.ini"), "[MIGRACAO]\r\nHOST=LOCALHOST\r\n");
  EXPECT_EQ(migra.ConfigIni("migracao", "host"), "LOCALHOST");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MigracaoTest, configLocalReadsTheBusinessSystemsFile) {
  folder.Write("config.ini", "[CONEXAO]\r\nCAMINHO=C:\\ZARNEK\\DADOS.FDB\r\n");
  EXPECT_EQ(migra.ConfigLocal("CONEXAO", "CAMINHO"), "C:\\ZARNEK\\DADOS.FDB");
  // The same section and key asked of migracao.ini, which does not exist here: neither method
  // falls back on the other's file.
  EXPECT_EQ(migra.ConfigIni("CONEXAO", "CAMINHO"), "");
}

TEST_F(MigracaoTest, readsAndWritesBesideTheProgramWhateverTheCurrentDirectory) {
  test::TempFolder elsewhere;
  // A decoy with the same name in what becomes the current directory: a relative path inside
  // TMigracao would read WRONG and put PORTA here.
  elsewhere.Write("migracao.ini", "[MIGRACAO]\r\nHOST=WRONG\r\n");
  folder.Write("migracao.ini", "[MIGRACAO]\r\nHOST=RIGHT\r\n");
  // The current directory belongs to the whole process. It is put back before the checks and
  // before `elsewhere` is deleted, because Windows does not remove a directory that is some
  // process's current one.
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.Path());
  const auto host = migra.ConfigIni("MIGRACAO", "HOST");
  migra.GravaIni("MIGRACAO", "PORTA", "3050");
  std::filesystem::current_path(previous);
  EXPECT_EQ(host, "RIGHT");
  EXPECT_EQ(elsewhere.Read("migracao.ini"), "[MIGRACAO]\r\nHOST=WRONG\r\n");
  EXPECT_EQ(folder.Read("migracao.ini"), "[MIGRACAO]\r\nHOST=RIGHT\r\nPORTA=3050\r\n");
}

TEST_F(MigracaoTest, refusedWriteShowsPrefixedBoxAndKeepsProperty) {
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  migra.SetHost("NOVO");
  EXPECT_EQ(migra.GravaIni("MIGRACAO", "HOST", migra.Host()), "");
  ASSERT_EQ(warnings.size(), 1u);
  // The box shows the INI store's own message after the prefix, with two blanks following the
  // colon.
  EXPECT_EQ(warnings[0],
            "Erro na função [GravaINI]:  Unable to write to " + folder.WithSeparator() + "migracao.ini");
  // The property is not rolled back, so what was entered is still there after the failure.
  EXPECT_EQ(migra.Host(), "NOVO");
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "migracao.ini"));
}

TEST_F(MigracaoTest, unreadableFilesShowTheConfigIniPrefixAndYieldEmpty) {
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  std::filesystem::create_directory(folder.Path() / "config.ini");
  EXPECT_EQ(migra.ConfigIni("MIGRACAO", "HOST"), "");
  EXPECT_EQ(migra.ConfigLocal("CONEXAO", "CAMINHO"), "");
  ASSERT_EQ(warnings.size(), 2u);
  // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
  // the rest of the message open. ConfigLocal has no prefix of its own and shows the one of
  // ConfigIni.
  EXPECT_EQ(warnings[0].rfind("Erro na função [ConfigINI]:  ", 0), 0u) << warnings[0];
  EXPECT_EQ(warnings[1].rfind("Erro na função [ConfigINI]:  ", 0), 0u) << warnings[1];
}

TEST_F(MigracaoTest, severalKeysOfAnUnreadableFileShowOneBoxAndYieldEmpty) {
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  // The overload for several keys reads the file once, so one failure gives one box instead of
  // five. The result still has an entry for each key, all of them empty.
  EXPECT_EQ(migra.ConfigIni("MIGRACAO", {"HOST", "PORTA", "DATABASE", "LOCALBACKUP", "NOMEBACKUP"}),
            std::vector<std::string>(5));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Erro na função [ConfigINI]:  Não foi possível ler " + folder.WithSeparator() + "migracao.ini");
}

// Outer blanks stay here, whereas a value read from the INI file loses them.
TEST_F(MigracaoTest, settersStoreValuesUnchanged) {
  migra.SetDataBase("  c:\\dados\\a.fdb ");
  migra.SetVersaoFb(64);
  EXPECT_EQ(migra.DataBase(), "  c:\\dados\\a.fdb ");
  EXPECT_EQ(migra.VersaoFb(), 64);
}

// "CarregaVariaveis", as every operation receives the five settings.
TEST_F(MigracaoTest, carregaVariaveis_readsTheFiveSettingsIntoTheValueAndTheProperties) {
  folder.Write("migracao.ini",
               "[MIGRACAO]\r\nHOST=SERVIDOR\r\nPORTA=3051\r\nDATABASE=/d/b.fdb\r\nLOCALBACKUP=/"
               "k\r\nNOMEBACKUP=b.fbk\r\n");
  const MigracaoSettings read = ReadMigracaoSettings(migra);
  EXPECT_EQ(read.Host, "SERVIDOR");
  EXPECT_EQ(read.Porta, "3051");
  EXPECT_EQ(read.DataBase, "/d/b.fdb");
  EXPECT_EQ(read.Localbackup, "/k");
  EXPECT_EQ(read.NomeBackup, "b.fbk");
  // The same call must also have set the object's properties, which code holding only `migra` goes
  // on to read.
  EXPECT_EQ(migra.Host(), "SERVIDOR");
  EXPECT_EQ(migra.Porta(), "3051");
  EXPECT_EQ(migra.DataBase(), "/d/b.fdb");
  EXPECT_EQ(migra.Localbackup(), "/k");
  EXPECT_EQ(migra.NomeBackup(), "b.fbk");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MigracaoTest, settingsFileThatIsAFolder_oneWarningAndFiveEmptyValues) {
  // Set beforehand so that the last check can tell a property that was emptied from one that was
  // never filled.
  migra.SetPorta("3050");
  std::filesystem::create_directory(folder.Path() / "migracao.ini");
  const MigracaoSettings read = ReadMigracaoSettings(migra);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0],
            "Erro na função [ConfigINI]:  Não foi possível ler " + folder.WithSeparator() + "migracao.ini");
  // Find is called on a temporary copy because `read` is const. The copy lives until the end of
  // the full expression, so what Find points to is compared while it still exists.
  for (const char* key : kMigracaoKeys) EXPECT_EQ(*MigracaoSettings(read).Find(key), "") << key;
  // What was read replaces what the properties held.
  EXPECT_EQ(migra.Porta(), "");
}

}  // namespace
}  // namespace zelvano::settings
