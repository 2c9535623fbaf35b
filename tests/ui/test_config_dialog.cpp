// The configuration dialog: loading, upper case, line breaks, "Carrega Config Local", "Gravar",
// closing without saving, keys, tab order, window frame and layout.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "platform/Files.h"
#include "support/TempFolder.h"
#include "support/UiTestSupport.h"
#include "ui/TfrConfig.h"

using namespace zelvano;
using namespace zelvano::ui;

namespace {
// The order matters: editTexts returns the texts in it and the tests compare them with lists
// written the same way, which is also the order of the keys in migracao.ini.
const char* const kEditNames[] = {"edtHost", "edtPorta", "edtDataBase", "edtLocalBackup", "edtNomeBackup"};
}

// Qt Test calls init before and cleanup after each test slot, and once per row where a slot has a
// matching _data slot, so each run gets a new folder, recorder and dialog.
class TestConfigDialog : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TempFolder> programFolder;
  std::unique_ptr<TfrConfig> dialog;
  // Message boxes raised during a test end up in its list, so a test can check their text or that
  // none appeared.
  std::unique_ptr<test::BoxRecorder> boxes;

  // Gives null when no child has that object name, and the tests use the result unchecked, so
  // renaming a control in the dialog means changing the names here too.
  QLineEdit* edit(const char* name) { return dialog->findChild<QLineEdit*>(name); }
  QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(name); }
  QStringList editTexts() {
    QStringList texts;
    for (const char* name : kEditNames) texts << edit(name)->text();
    return texts;
  }
  // A failed QVERIFY leaves this helper only: the failure is recorded, but the calling test goes
  // on with its next line.
  void showDialog() {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
  }

 private slots:
  // The dialog comes last because it needs the folder's path and the recorder should be there
  // before it can raise a box.
  void init() {
    programFolder = std::make_unique<test::TempFolder>();
    boxes = std::make_unique<test::BoxRecorder>();
    dialog = std::make_unique<TfrConfig>(programFolder->WithSeparator());
  }
  // The reverse of init, so the dialog goes while its folder and the recorder still exist. One
  // test has already reset the dialog; a second reset does nothing.
  void cleanup() {
    dialog.reset();
    boxes.reset();
    programFolder.reset();
  }

  // Migra is a global whose life follows the dialog's: set by the time the constructor returns,
  // null once the dialog is destroyed. Other tests may therefore use it only while dialog holds
  // one.
  void creatingAndDestroying_setsAndClearsMigra() {
    QVERIFY(Migra != nullptr);
    QCOMPARE(Migra->VersaoFb(), 0);
    dialog.reset();
    QVERIFY(Migra == nullptr);
  }

  // A missing settings file is a normal first start: no warning, and showing the dialog must not
  // create the file.
  void firstShowWithoutFile_editsEmptyFocusInHostNoBox() {
    showDialog();
    QCOMPARE(editTexts(), QStringList(5, QString()));
    QCOMPARE(dialog->focusWidget(), edit("edtHost"));
    QVERIFY(boxes->boxes.empty());
    QVERIFY(!std::filesystem::exists(programFolder->Path() / "migracao.ini"));
  }

  // The section and key names are written in mixed case and PORTA has blanks round its value, so
  // loading has to match names whatever their case and trim " 3051 " to "3051".
  void show_loadsEachKeyIntoItsEditInUpperCaseWhereRequired() {
    programFolder->Write("migracao.ini",
                         "[migracao]\r\nhost=servidor\r\nPorta= 3051 \r\nDATABASE=/dados/Zarnek.fdb\r\n"
                         "LOCALBACKUP=/bk/Novo\r\nNOMEBACKUP=Bd.bkp\r\n");
    showDialog();
    const bool pathsUpper = platform::FileNamesIgnoreCase();
    // Paths are put in upper case only where the platform's file names ignore case; elsewhere that
    // would name a different file.
    const auto path = [&](const char* text) { return pathsUpper ? QString(text).toUpper() : QString(text); };
    QCOMPARE(editTexts(),
             (QStringList{"SERVIDOR", "3051", path("/dados/Zarnek.fdb"), path("/bk/Novo"), path("Bd.bkp")}));
    QVERIFY(Migra->Host().empty());  // loading fills the edits, not the settings object
  }

  // The second file has no PORTA, so the "9" typed earlier must be cleared and not survive from
  // the previous show.
  void everyShow_replacesWhatTheEditsHeld() {
    programFolder->Write("migracao.ini", "[MIGRACAO]\r\nHOST=PRIMEIRO\r\n");
    showDialog();
    edit("edtHost")->setText("digitado");
    edit("edtPorta")->setText("9");
    dialog->hide();
    programFolder->Write("migracao.ini", "[MIGRACAO]\r\nHOST=SEGUNDO\r\n");
    showDialog();
    QCOMPARE(edit("edtHost")->text(), QStringLiteral("SEGUNDO"));
    QCOMPARE(edit("edtPorta")->text(), QString());
  }

  void edits_holdUpperCaseExceptPathsWhereNamesAreCaseSensitive_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPath");
    QTest::newRow("HOST") << "edtHost" << false;
    QTest::newRow("PORTA") << "edtPorta" << false;
    QTest::newRow("DATABASE") << "edtDataBase" << true;
    QTest::newRow("LOCAL SALVAR BACKUP") << "edtLocalBackup" << true;
    QTest::newRow("NOME ARQUIVO BACKUP") << "edtNomeBackup" << true;
  }
  void edits_holdUpperCaseExceptPathsWhereNamesAreCaseSensitive() {
    QFETCH(QString, name);
    QFETCH(bool, isPath);
    // HOST and PORTA are upper case on every platform, the three path edits only where file names
    // ignore case.
    const bool upper = !isPath || platform::FileNamesIgnoreCase();
    // The temporary byte array lives until the end of this statement, long enough for the lookup
    // by name.
    QLineEdit* target = edit(name.toLatin1().constData());
    showDialog();

    // Text set by code and text typed reach the edit by different ways, so both are tried. The
    // accented letters show that the conversion goes beyond ASCII.
    target->setText("localhost/ção");  // set by the program
    QCOMPARE(target->text(), upper ? QStringLiteral("LOCALHOST/ÇÃO") : QStringLiteral("localhost/ção"));
    target->clear();
    QTest::keyClicks(target, "Srv/a");  // typed
    QCOMPARE(target->text(), upper ? QStringLiteral("SRV/A") : QStringLiteral("Srv/a"));
  }

  // Follows typed values through Gravar to both places they must reach, the file and Migra. The
  // file is compared whole, so key order, line ends and the empty PORTA count too.
  void gravar_storesFiveKeysInOrderIntoNewFileAndMigraThenCloses() {
    showDialog();
    QTest::keyClicks(edit("edtHost"), "localhost");
    QTest::keyClicks(edit("edtDataBase"), "/dados/Zarnek.fdb");
    QTest::keyClicks(edit("edtLocalBackup"), "/bk");
    QTest::keyClicks(edit("edtNomeBackup"), "bd.bkp");
    // PORTA left empty: stored empty, without complaint.
    const std::string database = platform::FileNamesIgnoreCase() ? "/DADOS/ZARNEK.FDB" : "/dados/Zarnek.fdb";
    const std::string name = platform::FileNamesIgnoreCase() ? "BD.BKP" : "bd.bkp";
    const std::string backupFolder = platform::FileNamesIgnoreCase() ? "/BK" : "/bk";

    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(boxes->boxes.empty());
    QCOMPARE(programFolder->Read("migracao.ini"),
             "[MIGRACAO]\r\nHOST=LOCALHOST\r\nPORTA=\r\nDATABASE=" + database +
                 "\r\nLOCALBACKUP=" + backupFolder + "\r\nNOMEBACKUP=" + name + "\r\n");
    QCOMPARE(Migra->Host(), std::string("LOCALHOST"));
    QCOMPARE(Migra->Porta(), std::string());
    QCOMPARE(Migra->DataBase(), database);
    QCOMPARE(Migra->Localbackup(), backupFolder);
    QCOMPARE(Migra->NomeBackup(), name);
  }

  // The key column names the entry in migracao.ini that the edit is stored under, needed to build
  // the expected file.
  void lineBreakSetOrPasted_endsTheTextAndGravarStoresOnlyTheFirstLine_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("pasted");
    QTest::newRow("set into HOST") << "edtHost"
                                   << "HOST" << false;
    QTest::newRow("pasted into HOST") << "edtHost"
                                      << "HOST" << true;
    QTest::newRow("set into NOME ARQUIVO BACKUP") << "edtNomeBackup"
                                                  << "NOMEBACKUP" << false;
    QTest::newRow("pasted into NOME ARQUIVO BACKUP") << "edtNomeBackup"
                                                     << "NOMEBACKUP" << true;
  }
  void lineBreakSetOrPasted_endsTheTextAndGravarStoresOnlyTheFirstLine() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(bool, pasted);
    // Written to the file as it stands, this value would end the key's line and begin a section
    // [X] with a key Y; only "A" may remain.
    const QString injected = QStringLiteral("A\r\n[X]\r\nY=1");
    showDialog();
    QLineEdit* target = edit(name.toLatin1().constData());
    if (pasted) {
      QGuiApplication::clipboard()->setText(injected);
      // Makes sure the clipboard kept the line breaks; otherwise the paste would prove nothing.
      QCOMPARE(QGuiApplication::clipboard()->text(), injected);
      target->setFocus();
      QTest::keySequence(target, QKeySequence::Paste);
    } else {
      target->setText(injected);
    }
    QCOMPARE(target->text(), QStringLiteral("A"));

    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);

    std::string expected = "[MIGRACAO]\r\n";
    for (const char* stored : {"HOST", "PORTA", "DATABASE", "LOCALBACKUP", "NOMEBACKUP"}) {
      // Only the key under test holds "A". For HOST the file is "HOST=A" followed by four empty
      // keys, with no trace of the other lines.
      expected += std::string(stored) + "=" + (key == stored ? "A" : "") + "\r\n";
    }
    QCOMPARE(programFolder->Read("migracao.ini"), expected);
  }

  // Saving with no edit touched still changes the file, because loading has already put HOST in
  // upper case. The operator's comment line must survive.
  void gravar_storesHandWrittenLowerCaseHostInUpperCase() {
    programFolder->Write("migracao.ini",
                         "[MIGRACAO]\r\nHOST=localhost\r\nPORTA=3050\r\n; nota do operador\r\n");
    showDialog();
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    const std::string stored = programFolder->Read("migracao.ini");
    // Only the start is compared: the three keys missing from the original file are added after
    // it.
    QVERIFY(stored.starts_with("[MIGRACAO]\r\nHOST=LOCALHOST\r\nPORTA=3050\r\n; nota do operador\r\n"));
  }

  // Only the database path comes from config.ini, under CAMINHO; the other four values are fixed
  // ones for a local server.
  void carregaConfigLocal_fillsLocalServerValuesFromConfigIni() {
    programFolder->Write("config.ini", "[CONEXAO]\r\nCAMINHO=/srv/Dados/ZARNEK.FDB\r\nOUTRA=1\r\n");
    showDialog();
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    const QString database =
        platform::FileNamesIgnoreCase() ? "/SRV/DADOS/ZARNEK.FDB" : "/srv/Dados/ZARNEK.FDB";
    const QString localBackup = platform::FileNamesIgnoreCase() ? QStringLiteral("C:\\ZARNEKNOVO\\BK")
                                                                : QStringLiteral("/var/backups/ZARNEKNOVO");
    QCOMPARE(editTexts(), (QStringList{"LOCALHOST", "3050", database, localBackup, "BDZARNEK.BKP"}));
    QVERIFY(boxes->boxes.empty());
    QVERIFY(dialog->isVisible());
    QVERIFY(!std::filesystem::exists(programFolder->Path() / "migracao.ini"));  // nothing stored
  }

  // The old path must not stay beside the new local values, where it could be saved with them by
  // mistake.
  void carregaConfigLocal_withoutConfigIni_emptiesDatabaseWithoutBox() {
    showDialog();
    edit("edtDataBase")->setText("/antigo.fdb");
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    QCOMPARE(edit("edtDataBase")->text(), QString());
    QCOMPARE(edit("edtHost")->text(), QStringLiteral("LOCALHOST"));
    QCOMPARE(edit("edtNomeBackup")->text(), QStringLiteral("BDZARNEK.BKP"));
    QVERIFY(boxes->boxes.empty());
  }

  void closingWithoutSaving_leavesFileAndMigraUnchanged() {
    const std::string stored = "[MIGRACAO]\r\nHOST=SERVIDOR\r\nPORTA=3051\r\n";
    programFolder->Write("migracao.ini", stored);
    // A mark that neither loading, the button nor closing may overwrite; only Gravar copies the
    // edits into Migra.
    Migra->SetHost("ANTES");
    showDialog();
    QTest::mouseClick(button("BitBtn2"), Qt::LeftButton);
    QVERIFY(dialog->close());
    QVERIFY(!dialog->isVisible());
    QCOMPARE(programFolder->Read("migracao.ini"), stored);
    QCOMPARE(Migra->Host(), std::string("ANTES"));
    QCOMPARE(Migra->Porta(), std::string());
    // Showing the same dialog again reads the file anew, so the LOCALHOST filled in before closing
    // is gone.
    showDialog();
    QCOMPARE(edit("edtHost")->text(), QStringLiteral("SERVIDOR"));
  }

  // QDialog by itself lets Enter press a default button and Esc reject the dialog; here neither
  // key may save or close.
  void enterStoresNothingAndEscDoesNotClose() {
    showDialog();
    QTest::keyClicks(edit("edtHost"), "servidor");
    QTest::keyClick(edit("edtHost"), Qt::Key_Return);
    QTest::keyClick(edit("edtPorta"), Qt::Key_Enter);
    QTest::keyClick(edit("edtHost"), Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    QVERIFY(!std::filesystem::exists(programFolder->Path() / "migracao.ini"));
    QVERIFY(Migra->Host().empty());
  }

  void keyOnAFocusedButton_clicksIt_data() { test::AddKeysThatClickAButton(); }
  void keyOnAFocusedButton_clicksIt() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    showDialog();
    // QApplication::focusWidget() is null while no window of the program is active, so the tests
    // of keys below need this and the wait.
    QApplication::setActiveWindow(dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    // This button goes first because Gravar closes the dialog. The LOCALHOST it fills in is also
    // what the file must hold at the end.
    button("BitBtn2")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(edit("edtHost")->text(), QStringLiteral("LOCALHOST"));
    // The key must have clicked this button alone: nothing is saved yet.
    QVERIFY(!std::filesystem::exists(programFolder->Path() / "migracao.ini"));

    button("BitBtn1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!dialog->isVisible());
    QVERIFY(programFolder->Read("migracao.ini").starts_with("[MIGRACAO]\r\nHOST=LOCALHOST\r\n"));
  }

  // Each key is read separately, so five keys give five boxes, and one failure does not stop the
  // others from being tried.
  void unreadableSettingsFile_warnsOncePerKeyAndLeavesEditsEmpty() {
    // A folder where the file should be: every read of it fails.
    std::filesystem::create_directory(programFolder->Path() / "migracao.ini");
    showDialog();
    QCOMPARE(boxes->boxes.size(), std::size_t{5});
    for (const test::RecordedBox& box : boxes->boxes) {
      QCOMPARE(box.title, QStringLiteral("Atenção"));
      QVERIFY2(box.text.startsWith(QStringLiteral("Erro na função [ConfigINI]:  ")), qPrintable(box.text));
    }
    QCOMPARE(editTexts(), QStringList(5, QString()));
  }

  void failingGravar_warnsPerKeyKeepsValuesInMigraAndStillCloses() {
    std::filesystem::create_directory(programFolder->Path() / "migracao.ini");
    showDialog();
    // Showing the dialog has already raised five boxes over the unreadable file; they are dropped
    // so that the count below is Gravar's own.
    boxes->boxes.clear();
    QTest::keyClicks(edit("edtHost"), "srv");
    QTest::mouseClick(button("BitBtn1"), Qt::LeftButton);
    QCOMPARE(boxes->boxes.size(), std::size_t{5});
    const QString expected = QStringLiteral("Erro na função [GravaINI]:  Unable to write to ") +
                             QString::fromStdString(programFolder->WithSeparator()) + "migracao.ini";
    QCOMPARE(boxes->boxes.front().text, expected);
    // Migra takes the values even though none could be written, so they remain available after the
    // dialog closes.
    QCOMPARE(Migra->Host(), std::string("SRV"));
    QVERIFY(!dialog->isVisible());
  }

  void tab_visitsHostDatabaseBackupsGravarCarregaThenPorta() {
    showDialog();
    // PORTA stands second on the form but is visited last. The seventh step comes back to HOST,
    // which shows that the cycle is closed.
    QCOMPARE(test::TabVisits(dialog.get(), edit("edtHost"), 7),
             (QStringList{"edtDataBase", "edtLocalBackup", "edtNomeBackup", "BitBtn1", "BitBtn2", "edtPorta",
                          "edtHost"}));
  }

  void window_hasSizeablePlatformFrameWithMinimiseMaximiseAndClose() {
    const Qt::WindowFlags flags = dialog->windowFlags();
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    for (Qt::WindowType wanted : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                  Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint}) {
      QVERIFY2(flags.testFlag(wanted), qPrintable(QString::number(wanted, 16)));
    }
    for (Qt::WindowType unwanted :
         {Qt::WindowContextHelpButtonHint, Qt::FramelessWindowHint, Qt::MSWindowsFixedSizeDialogHint}) {
      QVERIFY2(!flags.testFlag(unwanted), qPrintable(QString::number(unwanted, 16)));
    }
    // No minimum, and Qt's own largest value as the maximum, mean that neither limit stops the
    // operator from resizing.
    QCOMPARE(dialog->minimumSize(), QSize(0, 0));
    QCOMPARE(dialog->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  }

  void layout_standsAsDesigned() {
    showDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Configuração"));
    QCOMPARE(dialog->size(), QSize(378, 318));
    const struct {
      const char* name;
      QRect area;
      const char* label;
    } edits[] = {{"edtHost", {16, 43, 313, 25}, "HOST"},
                 {"edtPorta", {16, 86, 313, 25}, "PORTA"},
                 {"edtDataBase", {16, 135, 313, 25}, "DATABASE"},
                 {"edtLocalBackup", {16, 180, 313, 25}, "LOCAL SALVAR BACKUP"},
                 {"edtNomeBackup", {16, 228, 313, 25}, "NOME ARQUIVO BACKUP"}};
    for (const auto& expected : edits) {
      QLineEdit* target = edit(expected.name);
      QCOMPARE(target->geometry(), expected.area);
      QCOMPARE(target->font().family(), QStringLiteral("Segoe UI"));
      QCOMPARE(target->font().pointSize(), 10);
      auto* label = dialog->findChild<QLabel*>(QString(expected.name) + "Label");
      QCOMPARE(label->text(), QString(expected.label));
      QCOMPARE(label->geometry().left(), expected.area.left());
      QCOMPARE(label->geometry().height(), 13);
      // QRect's bottom() is the last row inside the rectangle, so + 1 gives the first row below it
      // and + 3 the gap. For HOST the label covers rows 27 to 39, and 39 + 1 + 3 is the edit's
      // top, 43.
      QCOMPARE(label->geometry().bottom() + 1 + 3, expected.area.top());
    }
    QCOMPARE(button("BitBtn2")->geometry(), QRect(144, 8, 185, 23));
    QCOMPARE(button("BitBtn2")->text(), QStringLiteral("Carrega Config Local"));
    QCOMPARE(button("BitBtn1")->geometry(), QRect(10, 266, 358, 42));
    QCOMPARE(button("BitBtn1")->text(), QStringLiteral("Gravar"));
    const QFont gravar = button("BitBtn1")->font();
    QCOMPARE(gravar.family(), QStringLiteral("Segoe UI Semibold"));
    QCOMPARE(gravar.pointSize(), 14);
    QVERIFY(gravar.bold() && gravar.italic());
    // In a QDialog an autoDefault button can be pressed by Enter from another control; both flags
    // must be off for Enter in an edit to do nothing.
    QVERIFY(!button("BitBtn1")->isDefault() && !button("BitBtn1")->autoDefault());
    QVERIFY(!button("BitBtn2")->isDefault() && !button("BitBtn2")->autoDefault());
  }

  void resizing_movesAndStretchesOnlyGravar() {
    showDialog();
    const QList<QWidget*> controls = dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A control added to the dialog changes this count and fails the test, a reminder to decide
    // how it behaves on resizing.
    QCOMPARE(controls.size(), 12);  // five edits, their five labels, two buttons
    QList<QRect> before;
    for (QWidget* control : controls) before << control->geometry();
    dialog->resize(500, 400);
    // From 378 x 318 the dialog grows by 122 and 82: the width goes from 358 to 480 and the top
    // from 266 to 348. The height stays 42, as do the margins of 10.
    QCOMPARE(button("BitBtn1")->geometry(), QRect(10, 348, 480, 42));
    for (qsizetype i = 0; i < controls.size(); ++i) {
      // Both lists come from the same walk over controls, so index i is the same control before
      // and after.
      if (controls[i] != button("BitBtn1")) QCOMPARE(controls[i]->geometry(), before[i]);
    }
  }
};

// Supplies main with the QApplication that widgets need. The moc include after it is required
// because a Q_OBJECT class defined in a .cpp file has no header from which moc's code would be
// built.
QTEST_MAIN(TestConfigDialog)
#include "test_config_dialog.moc"
