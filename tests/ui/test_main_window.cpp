// The main window: configuration view, "CONFIGURAÇÃO", the error box of failing handlers, the
// console (log, progress, completion colouring), one operation at a time, layout and resizing.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "support/TempFolder.h"
#include "support/UiTestSupport.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

using namespace zelvano;
using namespace zelvano::ui;

// Drives the main window through real clicks, keys and direct calls, then reads back what an
// operator would see: the settings text, the log, the progress bar, the button captions and the
// message boxes. Each test row gets fresh folders and windows from init, and cleanup closes them.
// A test first puts its settings file in place, then shows the window, which is when the view is
// filled, and then runs operations. Errors are checked through the boxes recorded in boxes_, so a
// test that expects success can also demand that this list is empty.
Q_DECLARE_METATYPE(QList<zelvano::test::KeyStep>)

namespace {
// Captions are compared with this exact colour, so a slightly different green fails.
const QColor kGreen(0, 128, 0);
// The order is the left-to-right order on the window. The layout test relies on it, because it
// pairs index i with a caption and with the x position i * 125.
const char* const kButtons[] = {"btnConfiguracao", "btnBackup",    "btnInstalar",
                                "btnRestore",      "btnVerificar", "btnAtualizar"};
}  // namespace

class TestMainWindow : public test::WindowTest {
  Q_OBJECT

  QString view() { return Child<QPlainTextEdit>("mmConfig")->toPlainText(); }
  // Gives the text colour the button has now. An unmarked button is expected to match the
  // application palette, so tests compare with that and not with a fixed black.
  QColor caption(const char* button) {
    return Child<QPushButton>(button)->palette().color(QPalette::ButtonText);
  }
  // Must come after the test has written its migracao.ini, as the view is loaded on showing. A
  // failed QVERIFY in here returns only from this helper; the test is marked as failed, but its
  // next lines still run.
  void showWindow() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }
  // Runs "CONFIGURAÇÃO", doing `inDialog` while the dialog is open.
  void runConfiguracao(std::function<void(TfrConfig*)> inDialog) {
    // Has to be set up before the click, because the click opens a modal dialog and the code after
    // it has to wait until that dialog is gone. The callback must therefore end by getting the
    // dialog closed, either with close() or through a button that does so.
    test::WhenModalOpens([inDialog = std::move(inDialog)](QWidget* modal) {
      auto* dialog = qobject_cast<TfrConfig*>(modal);
      QVERIFY(dialog);
      inDialog(dialog);
    });
    QTest::mouseClick(Child<QPushButton>("btnConfiguracao"), Qt::LeftButton);
    // Shows that the callback really ended the dialog, so later checks see the main window after
    // its handler has finished.
    QVERIFY(!config_->isVisible());
  }

 private slots:
  // Qt Test calls this before every test function and again for every data row, so no caption, log
  // line or file carries over from one row to the next.
  void init() {
    PrepareFolders();
    CreateWindows();
  }
  void cleanup() { CloseAll(); }

  // Running without any settings file is a normal start and not an error, hence the check that no
  // box appeared.
  void startWithoutSettingsFile_emptyViewEmptyLogPlainCaptionsNoBox() {
    showWindow();
    QCOMPARE(view(), QString());
    QCOMPARE(Log(), QString());
    for (const char* button : kButtons)
      QCOMPARE(caption(button), qApp->palette().color(QPalette::ButtonText));
    QVERIFY(boxes_->boxes.empty());
  }

  // The view follows the current directory. A file that exists only beside the program must be
  // neither shown nor reported.
  void settingsFileOnlyInProgramFolder_viewStaysEmpty() {
    programFolder_->Write("migracao.ini", "[MIGRACAO]\r\nHOST=PROGRAMA\r\n");
    showWindow();
    QCOMPARE(view(), QString());
    QVERIFY(boxes_->boxes.empty());
  }

  void settingsFileInCurrentDirectory_isShownDecoded_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // In Windows-1252 the bytes C7 and C3 are Ç and Ã. The escape \xC3 ends before the O because O
    // is not a hex digit. As in the other rows, each CR LF pair becomes one line break in the
    // view.
    QTest::newRow("Windows-1252") << QByteArray("[MIGRACAO]\r\nDATABASE=C:\\A\xC7\xC3O.FDB\r\n")
                                  << "[MIGRACAO]\nDATABASE=C:\\AÇÃO.FDB\n";
    // After the three mark bytes, C3 87 must be read as the single letter Ç. Read as Windows-1252
    // it would come out as two characters.
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF[MIGRACAO]\r\nHOST=A\xC3\x87\r\n")
                                     << "[MIGRACAO]\nHOST=AÇ\n";
    // The length is given because the text contains zero bytes, and without it the array would end
    // at the first one. Two mark bytes plus five characters of two bytes each make 12.
    QTest::newRow("UTF-16 LE with mark") << QByteArray("\xFF\xFE[\0M\0]\0\r\0\n\0", 12) << "[M]\n";
  }
  void settingsFileInCurrentDirectory_isShownDecoded() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // A decoy with other contents: if the window read the program folder, the view would show
    // HOST=PROGRAMA and the comparison would fail.
    programFolder_->Write("migracao.ini", "[MIGRACAO]\r\nHOST=PROGRAMA\r\n");
    currentFolder_->Write("migracao.ini", bytes.toStdString());
    showWindow();
    QCOMPARE(view(), shown);
  }

  void folderNamedLikeSettingsFile_doesNotCount() {
    // The name exists here but is a directory, so a plain check for existence would lead to an
    // attempt to open it and an error box.
    std::filesystem::create_directory(currentFolder_->Path() / "migracao.ini");
    showWindow();
    QCOMPARE(view(), QString());
    QVERIFY(boxes_->boxes.empty());
  }

  void unreadableSettingsFile_showsErrorBoxAndLeavesViewEmpty() {
    const std::string file = currentFolder_->Write("migracao.ini", "[MIGRACAO]\r\n");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // Removing the permissions does not stop every user, an administrator account for example. The
    // file is tried first, and the test is skipped where the failure it needs cannot be produced.
    if (std::ifstream(file).is_open()) QSKIP("this user reads files whatever their permissions");
    showWindow();
    QCOMPARE(view(), QString());
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    // Only the path is looked for, since the reason that follows it depends on the system.
    QVERIFY(boxes_->boxes.front().text.contains(
        QDir::toNativeSeparators(QDir(currentFolder_->Path()).absoluteFilePath("migracao.ini"))));
  }

  void loadingAFileThatCannotBeOpened_namesFullPathAndReasonAndEmptiesView() {
    currentFolder_->Write("migracao.ini", "[MIGRACAO]\r\nHOST=ANTIGO\r\n");
    showWindow();
    QVERIFY(view().contains("ANTIGO"));
    std::filesystem::remove(currentFolder_->Path() / "migracao.ini");
    // MostrarMigracao is called directly because showing the window and closing the settings
    // dialog both pass over a missing file in silence. Going through RunHandler turns the failure
    // into a recorded box.
    window_->RunHandler([this] { window_->MostrarMigracao(); });
    QCOMPARE(view(), QString());
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    const QString path = QDir::toNativeSeparators(
        QDir(QString::fromStdString(currentFolder_->WithSeparator())).absoluteFilePath("migracao.ini"));
    // The reason is the system's own text ("No such file or directory", on Windows "File not found."
    // or its translation), as Qt gives it for the same missing file.
    QFile missing(path);
    // Opening the same missing path makes Qt fill in errorString, so the expected reason is in
    // whatever language the system uses.
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QString reason = missing.errorString();
    // The stop is added only if the last character sorts after '.', which is 0x2E. "directory"
    // ends in 'y' (0x79) and gets one, while "File not found." is left alone, as a text ending in
    // '!' (0x21) would be.
    if (!reason.isEmpty() && reason.back() > u'.') reason += u'.';  // the error box's full stop
    // Passing both texts to one arg call fills the two places in a single step, so a percent sign
    // in the path cannot be taken for a placeholder.
    QCOMPARE(boxes_->boxes.front().text,
             QStringLiteral("Não foi possível abrir o arquivo \"%1\". %2").arg(path, reason));
    QCOMPARE(boxes_->boxes.front().icon, QMessageBox::Critical);
  }

  void configuracaoClosedWithoutSaving_reloadsViewAndTurnsCaptionGreen() {
    currentFolder_->Write("migracao.ini", "[MIGRACAO]\r\nHOST=ANTES\r\n");
    showWindow();
    // Text typed into the view is not kept: the reload after the dialog replaces it. The file also
    // changes after the window is shown, so DEPOIS can only come from a fresh read.
    Child<QPlainTextEdit>("mmConfig")->setPlainText("digitado pelo operador");
    currentFolder_->Write("migracao.ini", "[MIGRACAO]\r\nHOST=DEPOIS\r\n");
    runConfiguracao([](TfrConfig* dialog) { dialog->close(); });
    QCOMPARE(view(), QStringLiteral("[MIGRACAO]\nHOST=DEPOIS\n"));
    QCOMPARE(caption("btnConfiguracao"), kGreen);
    QCOMPARE(caption("btnBackup"), qApp->palette().color(QPalette::ButtonText));
  }

  void configuracaoWithGravar_showsTheStoredFileWhenRunFromProgramFolder() {
    // Makes the program folder the current directory while this object lives, so the file the
    // dialog stores is also the one the view reads. It needs a name, as a temporary would be
    // destroyed at the end of the line.
    test::CurrentDirectory inFolder(QString::fromStdString(programFolder_->WithSeparator()));
    showWindow();
    runConfiguracao([](TfrConfig* dialog) {
      dialog->LerHostLocal();
      QTest::mouseClick(dialog->findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
    });
    // Only the first lines are compared, which leaves the rest of the stored file open. qPrintable
    // puts the whole view in the failure message.
    QVERIFY2(view().startsWith(QStringLiteral("[MIGRACAO]\nHOST=LOCALHOST\nPORTA=3050\n")),
             qPrintable(view()));
    QCOMPARE(caption("btnConfiguracao"), kGreen);
    // Saving must also reach the shared settings object, not just the file.
    QCOMPARE(Migra->Host(), std::string("LOCALHOST"));
  }

  void configuracaoWithoutFileInCurrentDirectory_keepsView() {
    currentFolder_->Write("migracao.ini", "[MIGRACAO]\r\nHOST=ANTES\r\n");
    showWindow();
    // With the file gone when the dialog closes, the reload is skipped: the old text stays in
    // place, and the operation still counts as complete.
    std::filesystem::remove(currentFolder_->Path() / "migracao.ini");
    runConfiguracao([](TfrConfig* dialog) { dialog->close(); });
    QCOMPARE(view(), QStringLiteral("[MIGRACAO]\nHOST=ANTES\n"));
    QCOMPARE(caption("btnConfiguracao"), kGreen);
  }

  void failingOperation_showsErrorBoxLeavesCaptionAndProgramGoesOn() {
    showWindow();
    // No settings file: BACKUP fails on the port before it touches anything.
    QTest::mouseClick(Child<QPushButton>("btnBackup"), Qt::LeftButton);
    QVERIFY(WaitForOperation());
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    const test::RecordedBox& box = boxes_->boxes.front();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.title, QStringLiteral("Zelvano3"));
    // The port text is empty because no settings were loaded, so the number conversion quotes an
    // empty string.
    QCOMPARE(box.text, QStringLiteral("'' is not a valid integer value."));
    QCOMPARE(caption("btnBackup"), qApp->palette().color(QPalette::ButtonText));

    // The second run proves that a failure ends the operation properly. If the window still
    // thought it was busy, this click would be dropped and the count would stay at 1.
    QTest::mouseClick(Child<QPushButton>("btnBackup"), Qt::LeftButton);
    QVERIFY(WaitForOperation());
    QCOMPARE(boxes_->boxes.size(), std::size_t{2});
    runConfiguracao([](TfrConfig* dialog) { dialog->close(); });
    QCOMPARE(caption("btnConfiguracao"), kGreen);
  }

  void keyOnAFocusedButton_clicksIt_data() { test::AddKeysThatClickAButton(); }
  void keyOnAFocusedButton_clicksIt() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    showWindow();
    // A widget holds the keyboard focus only in the active window. Without this and the wait
    // below, focusWidget() could be null or belong to another window.
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    Child("btnBackup")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(WaitForOperation());
    // No settings file: BACKUP fails at once with its box.
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes.front().text, QStringLiteral("'' is not a valid integer value."));
  }

  // A held key repeats into the window that has the focus: Enter held on a button clicks it once,
  // and Enter held since a box closed on its press (or since before the window was shown) not at all.
  void heldEnterOnAFocusedButton_clicksAtMostOnce_data() {
    using test::KeyStep;
    // The metatype declaration at the top of the file lets a list of key steps be stored as test
    // data and fetched again. In each step the flag says whether Qt marked the event as a repeat,
    // and the last number is its time in milliseconds.
    QTest::addColumn<QList<KeyStep>>("steps");
    QTest::addColumn<int>("operations");
    QTest::newRow("held since before") << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_Return, true, 1000},
                                                         {QEvent::KeyRelease, Qt::Key_Return, true, 1040},
                                                         {QEvent::KeyPress, Qt::Key_Return, true, 1040}}
                                       << 0;
    // Nothing is flagged here, but the release and the press carry the same time, 1000. That is
    // how a held key looks, so the press must not count as a new one.
    QTest::newRow("held since before, a repeat Qt did not flag")
        << QList<KeyStep>{{QEvent::KeyRelease, Qt::Key_Return, false, 1000},
                          {QEvent::KeyPress, Qt::Key_Return, false, 1000}}
        << 0;
    // Only the press at 1000 is new. The pair at 1500 is flagged as a repeat, and the unflagged
    // pair at 1540 shares one time, so the result is one operation.
    QTest::newRow("pressed here, then held")
        << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_Return, false, 1000},
                          {QEvent::KeyRelease, Qt::Key_Return, true, 1500},
                          {QEvent::KeyPress, Qt::Key_Return, true, 1500},
                          {QEvent::KeyRelease, Qt::Key_Return, false, 1540},
                          {QEvent::KeyPress, Qt::Key_Return, false, 1540}}
        << 1;
    // The release at 1100 and the press at 1200 are 100 ms apart, so the key really was let go and
    // both presses count.
    QTest::newRow("pressed here twice") << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_Return, false, 1000},
                                                          {QEvent::KeyRelease, Qt::Key_Return, false, 1100},
                                                          {QEvent::KeyPress, Qt::Key_Return, false, 1200}}
                                        << 2;
  }
  void heldEnterOnAFocusedButton_clicksAtMostOnce() {
    QFETCH(QList<test::KeyStep>, steps);
    QFETCH(int, operations);
    showWindow();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    Child("btnBackup")->setFocus();
    for (const test::KeyStep& step : steps) {
      test::SendKey(QApplication::focusWidget(), step);
      // Waiting after every step lets one operation finish before the next key arrives. Otherwise
      // a second genuine press could fall into a running operation and be dropped, giving too low
      // a count.
      QVERIFY(WaitForOperation());
    }
    // No settings file: each BACKUP fails at once with its box.
    QCOMPARE(boxes_->boxes.size(), std::size_t(operations));
  }

  void failingHandler_keepsWhatItDidAndAnEarlierGreenCaption() {
    showWindow();
    window_->MarkComplete(operations::Operation::Restore);
    window_->RunHandler([this] {
      // The line written before the exception must survive it: RunHandler reports the failure but
      // does not undo earlier work. The message is thrown without a full stop and appears in the
      // box with one.
      window_->AppendLine("antes da falha");
      throw std::runtime_error("Falhou no meio");
    });
    QCOMPARE(boxes_->boxes.size(), std::size_t{1});
    QCOMPARE(boxes_->boxes.front().text, QStringLiteral("Falhou no meio."));
    QCOMPARE(Log(), QStringLiteral("antes da falha"));
    QCOMPARE(caption("btnRestore"), kGreen);
  }

  void appendLine_addsLinesAtTheEndIncludingBlankOnes_data() {
    QTest::addColumn<QStringList>("calls");  // "<clear>" clears the log
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("lines");
    QTest::newRow("one line") << QStringList{"a"} << "a" << 1;
    // Lines are joined by breaks, so n lines give n - 1 breaks: three empty texts show as two
    // breaks.
    QTest::newRow("three empty texts") << QStringList{"", "", ""} << "\n\n" << 3;
    QTest::newRow("empty first") << QStringList{"", "x"} << "\nx" << 2;
    QTest::newRow("blank between") << QStringList{"a", "", "b"} << "a\n\nb" << 3;
    QTest::newRow("cleared") << QStringList{"a", "b", "<clear>", "c"} << "c" << 1;
    QTest::newRow("cleared then empty") << QStringList{"a", "<clear>", "", ""} << "\n" << 2;
  }
  void appendLine_addsLinesAtTheEndIncludingBlankOnes() {
    QFETCH(QStringList, calls);
    QFETCH(QString, shown);
    QFETCH(int, lines);
    for (const QString& call : calls) {
      if (call == "<clear>")
        window_->ClearLog();
      else
        window_->AppendLine(call.toStdString());
    }
    QCOMPARE(Log(), shown);
    // The text alone cannot tell an empty log from a log with one blank line. The block count is
    // the second check, and it also shows that the first line uses the document's initial empty
    // block and does not add another.
    QCOMPARE(Child<QPlainTextEdit>("mmOperacao")->document()->blockCount(), lines);
  }

  void progress_startsAt0Of100AndScalesTotalsBeyondInt() {
    auto* bar = Child<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    window_->SetProgressMaximum(2000);
    window_->SetProgressPosition(500);
    QCOMPARE(bar->maximum(), 2000);
    QCOMPARE(bar->value(), 500);

    // Far above the largest int, 2,147,483,647, which is the type QProgressBar works with. Even a
    // quarter of it, 2,500,000,000, does not fit, so maximum and position must be scaled by the
    // same factor.
    const std::int64_t total = 10'000'000'000;  // 10 GB
    window_->SetProgressMaximum(total);
    window_->SetProgressPosition(total / 4);
    QVERIFY(bar->maximum() > 0);
    // Cutting the values to 32 bits would turn the total into 1,410,065,408 and the quarter into a
    // negative number, which is nowhere near 0.25. The comparison allows only a tiny rounding
    // error, so the scaled maximum has to be divisible by four.
    QCOMPARE(double(bar->value()) / bar->maximum(), 0.25);
    window_->SetProgressPosition(total);
    QCOMPARE(bar->value(), bar->maximum());
    // A position past the total must stop at the full bar and not wrap or be ignored.
    window_->SetProgressPosition(total * 2);
    QCOMPARE(bar->value(), bar->maximum());
  }

  void markComplete_turnsOnlyThatButtonGreenForGood_data() {
    // The operation travels as an int, so the enum needs no metatype of its own; the test casts it
    // back.
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("button");
    QTest::newRow("CONFIGURAÇÃO") << int(operations::Operation::Configuracao) << "btnConfiguracao";
    QTest::newRow("BACKUP") << int(operations::Operation::Backup) << "btnBackup";
    QTest::newRow("INSTALAR") << int(operations::Operation::Instalar) << "btnInstalar";
    QTest::newRow("RESTORE") << int(operations::Operation::Restore) << "btnRestore";
    QTest::newRow("VERIFICAR") << int(operations::Operation::Verificar) << "btnVerificar";
    QTest::newRow("ATUALIZAR") << int(operations::Operation::Atualizar) << "btnAtualizar";
  }
  void markComplete_turnsOnlyThatButtonGreenForGood() {
    QFETCH(int, operation);
    QFETCH(QString, button);
    window_->MarkComplete(static_cast<operations::Operation>(operation));
    // Marking twice must leave the caption green, which rules out an implementation that toggles.
    window_->MarkComplete(static_cast<operations::Operation>(operation));
    for (const char* other : kButtons) {
      const QColor expected = button == other ? kGreen : qApp->palette().color(QPalette::ButtonText);
      QCOMPARE(caption(other), expected);
    }
  }

  void duringAnOperation_inputIsDroppedASecondHandlerRefusedAndCloseWaits() {
    showWindow();
    int secondRuns = 0;
    bool closedAtOnce = true;
    bool interfered = false;
    // Comes in while the handler below pauses, whatever the machine's load.
    QTimer::singleShot(0, this, [&] {
      window_->RunHandler([&] { ++secondRuns; });
      QTest::mouseClick(Child<QPushButton>("btnConfiguracao"), Qt::LeftButton);
      QTest::mouseClick(Child<QPushButton>("btnBackup"), Qt::LeftButton);
      closedAtOnce = window_->close();
      interfered = true;
    });
    window_->RunHandler([&] {
      window_->AppendLine("trabalhando");
      // The loop ends as soon as the timer code has run. The limit of 3000 rounds keeps the test
      // from hanging if pausing handles no events, and the next check then reports that case.
      for (int wait = 0; wait < 3000 && !interfered; ++wait) window_->Pause(10);
    });
    QVERIFY2(interfered, "the window handled no events while its handler paused");
    QCOMPARE(secondRuns, 0);
    QVERIFY(!closedAtOnce);
    QVERIFY(window_->isVisible());
    QVERIFY(!config_->isVisible());
    QVERIFY(boxes_->boxes.empty());  // the BACKUP click never ran
    QCOMPARE(caption("btnConfiguracao"), qApp->palette().color(QPalette::ButtonText));
    // The refused close is remembered and carried out later, from the event loop. The window is
    // still visible right after the handler, so this check has to process events and retry.
    QTRY_VERIFY(!window_->isVisible());  // closes once the operation has ended
  }

  void layout_standsAsDesigned() {
    showWindow();
    QCOMPARE(window_->windowTitle(), QStringLiteral("MIGRAÇÃO DE BANCO DE DADOS FIREBIRD 3.0"));
    QCOMPARE(window_->size(), QSize(765, 577));
    QCOMPARE(window_->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window_->font().pointSize(), 8);  // 11 pixels high at 96 dpi
    QCOMPARE(Child("Panel5")->palette().color(QPalette::Window), QColor(68, 68, 68));
    QVERIFY(Child("Panel5")->autoFillBackground());
    QCOMPARE(Child("Panel4")->palette().color(QPalette::Window), QColor(192, 192, 192));
    // The panels fill the 765 x 577 window with a margin of 8: Panel2 ends at 8 + 297 = 305, where
    // Panel3 starts, and Panel3 ends at 757. Both end at y = 491, where Panel1 begins, and that
    // one ends at 569.
    QCOMPARE(Child("Panel1")->geometry(), QRect(8, 491, 749, 78));
    QCOMPARE(Child("Panel2")->geometry(), QRect(8, 8, 297, 483));
    QCOMPARE(Child("Panel3")->geometry(), QRect(305, 8, 452, 483));
    for (const char* label : {"Label1", "Label2"}) {
      QCOMPARE(Child(label)->palette().color(QPalette::WindowText), QColor(Qt::white));
      QCOMPARE(Child(label)->font().family(), QStringLiteral("Tahoma"));
      QCOMPARE(Child(label)->font().pointSize(), 14);
      QCOMPARE(Child(label)->height(), 23);
    }
    QCOMPARE(Child<QLabel>("Label1")->text(), QStringLiteral("CONFIGURAÇÃO"));
    QCOMPARE(Child<QLabel>("Label2")->text(), QStringLiteral("OPERAÇÃO"));
    QCOMPARE(Child("ProgressBar1")->height(), 23);
    QCOMPARE(Child("Panel4")->height(), 23);
    for (const char* memo : {"mmConfig", "mmOperacao"}) {
      auto* edit = Child<QPlainTextEdit>(memo);
      QCOMPARE(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
      QCOMPARE(edit->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      QCOMPARE(edit->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
      // The operator may type in both boxes, so neither is read-only.
      QVERIFY(!edit->isReadOnly());
    }
    const QStringList captions{"CONFIGURAÇÃO", "BACKUP", "INSTALAR", "RESTORE", "VERIFICAR", "ATUALIZAR"};
    for (int i = 0; i < 6; ++i) {
      auto* button = Child<QPushButton>(kButtons[i]);
      QCOMPARE(button->text(), captions[i]);
      QCOMPARE(button->geometry(), QRect(i * 125, 5, 125, 73));
      QVERIFY(button->isEnabled());
    }
  }

  void glyph_checkMarkOnTransparentBackgroundWithGreyDisabledImage() {
    const QIcon icon = Child<QPushButton>("btnBackup")->icon();
    const QImage normal = icon.pixmap(24, 24, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(24, 24, QIcon::Disabled).toImage();
    QCOMPARE(normal.size(), QSize(24, 24));
    // Two corners must be fully transparent, so the button shows through around the mark.
    QCOMPARE(normal.pixelColor(0, 23).alpha(), 0);
    QCOMPARE(normal.pixelColor(0, 0).alpha(), 0);
    const QColor mark = normal.pixelColor(10, 17);
    // The sampled point lies on the mark. Asking for more than twice as much green as red accepts
    // dark green and rejects grey, white and black, since 0 > 0 is false.
    QVERIFY2(mark.alpha() == 255 && mark.green() > 2 * mark.red(), qPrintable(mark.name()));
    const QColor grey = disabled.pixelColor(10, 17);
    QVERIFY2(grey.alpha() == 255 && grey.red() == grey.green(), qPrintable(grey.name()));
  }

  void resizing_changesOnlyRightPaneWidthAndPanesHeight() {
    showWindow();
    window_->resize(900, 700);
    // The window grows by 123 in height, from 577 to 700, and so do the panes: 483 + 123 = 606.
    // Panel3 takes all the extra width, 900 - 305 - 8 = 587, while the buttons keep their places.
    QCOMPARE(Child("Panel2")->geometry(), QRect(8, 8, 297, 606));
    QCOMPARE(Child("Panel3")->geometry(), QRect(305, 8, 587, 606));
    QCOMPARE(Child("Panel1")->geometry(), QRect(8, 614, 884, 78));
    QCOMPARE(Child("btnAtualizar")->geometry(), QRect(625, 5, 125, 73));
    // Going below the designed size must work too: 77 less in height gives 406, and the right pane
    // shrinks to 700 - 305 - 8 = 387.
    window_->resize(700, 500);
    QCOMPARE(Child("Panel2")->geometry(), QRect(8, 8, 297, 406));
    QCOMPARE(Child("Panel3")->geometry(), QRect(305, 8, 387, 406));
  }

  void tab_visitsButtonsByTabPositionThenLogThenView() {
    showWindow();
    // Eight steps cover the six buttons and two text boxes, so the last one returns to the start.
    // btnInstalar comes last among the buttons although it stands third on screen. Tab must also
    // leave the text boxes and not insert a tab character there.
    QCOMPARE(test::TabVisits(window_.get(), Child("btnConfiguracao"), 8),
             (QStringList{"btnBackup", "btnRestore", "btnVerificar", "btnAtualizar", "btnInstalar",
                          "mmOperacao", "mmConfig", "btnConfiguracao"}));
  }
};

// Creates the application object and runs the private slots as tests. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
