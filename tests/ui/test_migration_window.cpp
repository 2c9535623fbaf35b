// A whole migration through the main window: BACKUP then RESTORE clicked on a real database
// on the Firebird test server.
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QtTest>
#include <memory>
#include <optional>

#include "platform/Files.h"
#include "support/FirebirdTestServer.h"
#include "support/TempFolder.h"
#include "support/UiTestSupport.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

using namespace zelvano;
using namespace zelvano::ui;

// Drives one migration from click to result against a real server, and skips itself when there is
// none. It creates a database, writes both settings files, then clicks BACKUP and RESTORE in that
// order. The order matters: BACKUP removes the database file, and RESTORE has to bring it back
// from the backup. After each click the test waits for the window to be idle, then checks the
// boxes, the log, the button colour and the progress bar.
class TestMigrationWindow : public QObject {
  Q_OBJECT

  static bool IsGreen(QPushButton* button) {
    return button->palette().color(QPalette::ButtonText) == QColor(0, 128, 0);
  }
  // The last block is empty if the log ends in a line break, so the comparisons below also require
  // that it does not.
  static QString LastLine(QPlainTextEdit* log) { return log->document()->lastBlock().text(); }

 private slots:
  void backupThenRestore_migratesTheDatabaseAndTurnsBothGreen() {
    std::string whyNot;
    const std::optional<test::ServerSettings> server = test::FindTestServer(whyNot);
    if (!server) {
      // Where a server is required its absence is a failure; elsewhere the test is skipped. Both
      // macros return from the test, so server holds a value from here on.
      if (test::TestServerRequired()) QFAIL(whyNot.c_str());
      QSKIP(whyNot.c_str());
    }
    test::TempFolder programFolder;
    test::TempFolder dataFolder;
    test::LetServerUse(platform::FromPath(dataFolder.Path()));
    const std::string database = platform::FromPath(dataFolder.Path() / "ZARNEK.FDB");
    const std::string backup = platform::FromPath(dataFolder.Path() / "BACKUP");
    // The accented name shows whether text outside ASCII survives the way through backup and
    // restore; it is queried again at the end.
    test::CreateDatabase(*server, database,
                         "create table clientes (id integer primary key, nome varchar(40));\n"
                         "insert into clientes values (1, 'JOSÉ');\n");
    // Both settings files are written before the windows are created on this folder, so the values
    // are there whenever the windows read them.
    programFolder.Write("zelvano3.ini", "[PROGRAMA]\r\nUSUARIO=" + server->user +
                                            "\r\nSENHA=" + server->password +
                                            "\r\nFBCLIENT3=" + test::SystemClientLibrary() + "\r\n");
    programFolder.Write("migracao.ini", "[MIGRACAO]\r\nHOST=LOCALHOST\r\nPORTA=" +
                                            std::to_string(server->port) + "\r\nDATABASE=" + database +
                                            "\r\nLOCALBACKUP=" + backup + "\r\nNOMEBACKUP=ZARNEK.FBK\r\n");
    // Must exist before the first click, so that a failure is recorded and its text can be printed
    // by the checks below.
    test::BoxRecorder boxes;
    auto window = std::make_unique<TfrZelvano>(programFolder.WithSeparator());
    auto config = std::make_unique<TfrConfig>(programFolder.WithSeparator());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto* log = window->findChild<QPlainTextEdit*>("mmOperacao");
    auto* btnBackup = window->findChild<QPushButton*>("btnBackup");
    auto* btnRestore = window->findChild<QPushButton*>("btnRestore");
    QVERIFY(log && btnBackup && btnRestore);

    QTest::mouseClick(btnBackup, Qt::LeftButton);
    // The wait keeps the event loop running, which the window needs to finish the operation. It
    // relies on Busy() being true as soon as the click returns; otherwise it would end before the
    // work had begun.
    QVERIFY(QTest::qWaitFor([&] { return !window->Busy(); }, 120'000));
    // The condition in the message keeps front() from being called on an empty list, which is
    // undefined.
    QVERIFY2(boxes.boxes.empty(), boxes.boxes.empty() ? "" : qPrintable(boxes.boxes.front().text));
    QCOMPARE(LastLine(log), QStringLiteral("............Arquivo deletado com sucesso.................."));
    // HOST=LOCALHOST: the route first, then the server's version.
    QVERIFY(log->toPlainText().startsWith(QStringLiteral("Rota até o servidor: ")));
    QVERIFY(log->toPlainText().contains(QStringLiteral("\n............Servidor Firebird: ")));
    QVERIFY(log->toPlainText().contains(QStringLiteral("\ngbak:")));
    QVERIFY(IsGreen(btnBackup));
    // With the file gone, the query at the end can only succeed on a database that RESTORE made.
    QVERIFY(!platform::IsFile(database));
    auto* bar = window->findChild<QProgressBar*>("ProgressBar1");
    QVERIFY(bar);
    QVERIFY2(bar->text().startsWith(QStringLiteral("100% · ")), qPrintable(bar->text()));

    QTest::mouseClick(btnRestore, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !window->Busy(); }, 120'000));
    QVERIFY2(boxes.boxes.empty(), boxes.boxes.empty() ? "" : qPrintable(boxes.boxes.front().text));
    QCOMPARE(LastLine(log), QStringLiteral("............Restore Concluido.................."));
    // The last line of BACKUP must have left the log, so RESTORE starts with a fresh one.
    QVERIFY(!log->toPlainText().contains(QStringLiteral("Arquivo deletado com sucesso")));
    QVERIFY(IsGreen(btnRestore));
    QVERIFY2(bar->text().startsWith(QStringLiteral("100% · ")), qPrintable(bar->text()));
    QVERIFY(QString::fromStdString(test::Isql(*server, database, "select nome from clientes;"))
                .contains(QStringLiteral("JOSÉ")));
  }
};

QTEST_MAIN(TestMigrationWindow)
#include "test_migration_window.moc"
