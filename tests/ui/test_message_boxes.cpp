// The error box, the warning box and the guard that every handler runs behind.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <optional>
#include <stdexcept>

#include "support/UiTestSupport.h"
#include "ui/HandlerGuard.h"
#include "ui/MessageBoxes.h"

using namespace zelvano;
using namespace zelvano::ui;

// Checks what the operator sees when a handler fails, a warning is raised or a question is asked.
// ErrorText and RunGuarded are checked through their results, the latter with a BoxRecorder that
// collects the boxes. The warning and question boxes are driven for real, with checks inside
// callbacks that run while the box is open, so each callback must be set before the call that
// opens the box. The slots with a _data twin run once for each of its rows. The declaration here
// lets a list of key steps be a column of such a table.
Q_DECLARE_METATYPE(QList<zelvano::test::KeyStep>)

class TestMessageBoxes : public QObject {
  Q_OBJECT

 private slots:
  // The rule under test compares the last character's code with that of the full stop, 46. The
  // slash (47) and the digit 0 (48) lie above it and get a full stop. The hyphen (45), the quote
  // (34), the exclamation mark (33), the blank (32) and the full stop itself do not. An empty text
  // has no last character and stays empty.
  void errorText_appendsFullStopWhenLastCharacterIsAboveIt_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Falhou"
                            << "Falhou.";
    QTest::newRow("digit") << "Porta 3050"
                           << "Porta 3050.";
    QTest::newRow("slash, code 47") << "C:/DADOS/"
                                    << "C:/DADOS/.";
    QTest::newRow("accented letter") << "Atenção"
                                     << "Atenção.";
    QTest::newRow("full stop itself") << "Falhou."
                                      << "Falhou.";
    QTest::newRow("hyphen, code 45") << "valor -"
                                     << "valor -";
    QTest::newRow("exclamation mark") << "Falhou!"
                                      << "Falhou!";
    QTest::newRow("closing quote") << "arquivo \"x\""
                                   << "arquivo \"x\"";
    QTest::newRow("trailing blank") << "Falhou "
                                    << "Falhou ";
    QTest::newRow("empty") << ""
                           << "";
  }
  void errorText_appendsFullStopWhenLastCharacterIsAboveIt() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorText(message), shown);
  }

  void guard_showsEscapingExceptionInErrorBoxAndReturns_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    // The thrown text ends in a letter, so the box shows it with the full stop that ErrorText's
    // rule adds. The next row already ends in one and must not get a second.
    QTest::newRow("runtime_error") << 0 << "'' is not a valid integer value.";
    QTest::newRow("logic_error ending in full stop") << 1 << "Fim.";
    QTest::newRow("not a std::exception") << 2 << "Erro desconhecido.";
  }
  // The exception must leave the handler at the throwing step, so restRan stays false, yet must
  // not leave RunGuarded: the checks after the call are reached only if it returns normally.
  void guard_showsEscapingExceptionInErrorBoxAndReturns() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    test::BoxRecorder recorder;
    bool restRan = false;
    const auto failingStep = [kind] {
      if (kind == 0) throw std::runtime_error("'' is not a valid integer value");
      if (kind == 1) throw std::logic_error("Fim.");
      // An int is not caught by a handler for std::exception, so this row needs the guard's catch
      // for everything else, which has no message to show and uses a fixed text.
      if (kind == 2) throw 42;
    };
    RunGuarded(nullptr, [&] {
      failingStep();
      restRan = true;
    });
    QVERIFY(!restRan);
    // Exactly one box: a failure reported twice would fail here. It also makes the front() below
    // valid.
    QCOMPARE(recorder.boxes.size(), std::size_t{1});
    const test::RecordedBox& box = recorder.boxes.front();
    QCOMPARE(box.text, shown);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.title, QStringLiteral("Zelvano3"));
  }

  void guard_handlerThatSucceeds_showsNoBox() {
    test::BoxRecorder recorder;
    int calls = 0;
    // The counter tells a handler that ran once from one that was skipped or run again; the empty
    // recorder alone would pass in both cases.
    RunGuarded(nullptr, [&] { ++calls; });
    QCOMPARE(calls, 1);
    QVERIFY(recorder.boxes.empty());
  }

  void warningBox_isAtencaoWithWarningIconSingleOkOnTopAndCentred() {
    // The checks sit in a callback, so they prove nothing if it is not called. A failing QVERIFY
    // there returns from the lambda only, and the test goes on to the clean-up below.
    bool inspected = false;
    SetModalAnswerer([&](QMessageBox& box) {
      inspected = true;
      QCOMPARE(box.windowTitle(), QStringLiteral("Atenção"));
      QCOMPARE(box.text(), QStringLiteral("Erro na função [GravaINI]:  Unable to write to /x/migracao.ini"));
      QCOMPARE(box.icon(), QMessageBox::Warning);
      QCOMPARE(box.buttons().size(), 1);
      QCOMPARE(box.buttons().front()->text(), QStringLiteral("&OK"));
      QVERIFY(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

      // The box has to be on screen before its position can be compared, as a window gets its
      // final geometry when it is shown.
      box.show();
      QVERIFY(QTest::qWaitForWindowExposed(&box));
      const QPoint screenCentre = box.screen()->availableGeometry().center();
      // Integer centres are rounded, so a small offset is allowed: 1 pixel across and 1 down gives
      // a length of 2 and passes, 2 across and 1 down gives 3 and fails.
      QVERIFY2((box.geometry().center() - screenCentre).manhattanLength() <= 2,
               qPrintable(QStringLiteral("box centre %1,%2")
                              .arg(box.geometry().center().x())
                              .arg(box.geometry().center().y())));

      // A QMessageBox with a single button takes that button for Esc, so the key closes it.
      QTest::keyClick(&box, Qt::Key_Escape);
      QVERIFY(!box.isVisible());
    });
    AvisoBox warning;
    warning.MsgWarning("Erro na função [GravaINI]:  Unable to write to /x/migracao.ini");
    // The answerer refers to a local variable of this test and must be gone before the test
    // returns. The next test also relies on there being none.
    SetModalAnswerer({});
    QVERIFY(inspected);
  }

  void warningBox_withoutAnswerer_runsModalUntilClosed() {
    QString answeredText;
    // Set before MsgWarning, which does not return until the box is closed: the Esc sent from here
    // is what ends that call. That is also why the text can be compared straight after it, without
    // waiting.
    test::WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      answeredText = box->text();
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    AvisoBox warning;
    warning.MsgWarning("Erro na função [ConfigINI]:  Não foi possível ler /x/config.ini");
    QCOMPARE(answeredText, QStringLiteral("Erro na função [ConfigINI]:  Não foi possível ler /x/config.ini"));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // How the operator leaves the question, and what the operation is told.
  void questionBox_isSimOrNaoWithNaoAsDefaultAndOnEsc_data() {
    // A row uses either key or clicked: key 0 means that the button whose text equals clicked is
    // clicked instead. The texts keep the & that marks the shortcut letter, as text() returns it.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<bool>("answer");
    QTest::newRow("Enter takes the default") << int(Qt::Key_Return) << QString() << false;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << QString() << false;
    QTest::newRow("click Sim") << 0 << QStringLiteral("&Sim") << true;
    QTest::newRow("click Não") << 0 << QStringLiteral("&Não") << false;
  }
  void questionBox_isSimOrNaoWithNaoAsDefaultAndOnEsc() {
    QFETCH(int, key);
    QFETCH(QString, clicked);
    QFETCH(bool, answer);
    test::WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      QCOMPARE(box->icon(), QMessageBox::Question);
      QCOMPARE(box->text(), QStringLiteral("Continuar?"));
      QCOMPARE(box->buttons().size(), 2);
      QCOMPARE(box->defaultButton()->text(), QStringLiteral("&Não"));
      if (key != 0) {
        QTest::keyClick(modal, static_cast<Qt::Key>(key));
        return;
      }
      for (QAbstractButton* button : box->buttons()) {
        if (button->text() == clicked) button->click();
      }
    });
    // An optional tells "no answer yet" from the answer false, which a plain bool could not.
    std::optional<bool> answered;
    OpenQuestion(nullptr, QStringLiteral("Continuar?"), [&answered](bool yes) { answered = yes; });
    QVERIFY(!answered);  // opened, not answered in a loop of its own
    QTRY_VERIFY(answered.has_value());
    QCOMPARE(*answered, answer);
    // Waits for the box to go, so that the next row does not meet it as the open modal window.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  }

  // A key held down since before the question opened repeats into it (the X server repeats a key
  // whose release went elsewhere until it ends): no answer. A key pressed in it still repeats.
  void questionBox_takesNoRepeatOfAKeyHeldBeforeItOpened_data() {
    using test::KeyStep;
    // The third value of a step marks a flagged repeat. For repeats without the flag the fourth
    // value decides: a release and a press that both carry 5000 are one held key, while a press at
    // 5040 after a release at 5000 is a new one.
    QTest::addColumn<QList<KeyStep>>("steps");
    QTest::addColumn<int>("thenKey");  // pressed once the steps have answered nothing; 0: none
    QTest::addColumn<bool>("answer");
    const KeyStep heldEnter{QEvent::KeyPress, Qt::Key_Return, true};
    // The follow-up key S stands for Sim, so true is expected. Had a held Enter been taken, the
    // default button Não would have answered false first.
    QTest::newRow("Enter") << QList<KeyStep>{heldEnter, heldEnter} << int(Qt::Key_S) << true;
    QTest::newRow("Esc") << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_Escape, true}} << int(Qt::Key_S)
                         << true;
    QTest::newRow("the letter of Não")
        << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_N, true}} << int(Qt::Key_S) << true;
    QTest::newRow("Alt and the letter of Não")
        << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_N, true, 0, Qt::AltModifier}} << int(Qt::Key_S) << true;
    QTest::newRow("Enter, a repeat Qt did not flag")
        << QList<KeyStep>{{QEvent::KeyRelease, Qt::Key_Return, false, 5000},
                          {QEvent::KeyPress, Qt::Key_Return, false, 5000}}
        << int(Qt::Key_S) << true;
    QTest::newRow("Enter released, then pressed in the box")
        << QList<KeyStep>{{QEvent::KeyRelease, Qt::Key_Return, false, 5000},
                          {QEvent::KeyPress, Qt::Key_Return, false, 5040}}
        << 0 << false;
    // From "Não" to "Sim" and, repeated, back (the repeat Qt did not flag moves nothing): Enter
    // clicks the button that has the focus.
    QTest::newRow("Tab pressed in the box, then held")
        << QList<KeyStep>{{QEvent::KeyPress, Qt::Key_Tab, false, 5000},
                          {QEvent::KeyRelease, Qt::Key_Tab, false, 5500},
                          {QEvent::KeyPress, Qt::Key_Tab, false, 5500},
                          {QEvent::KeyRelease, Qt::Key_Tab, true, 5540},
                          {QEvent::KeyPress, Qt::Key_Tab, true, 5540}}
        << int(Qt::Key_Return) << false;
  }
  // Sends the row's steps, makes sure they answered nothing, then answers with thenKey. In the Tab
  // row the focus goes from Não to Sim at 5000, stays at 5500 and returns to Não at 5540, so Enter
  // gives false. If the unflagged repeat at 5500 moved it too, it would end on Sim and give true.
  void questionBox_takesNoRepeatOfAKeyHeldBeforeItOpened() {
    QFETCH(QList<test::KeyStep>, steps);
    QFETCH(int, thenKey);
    QFETCH(bool, answer);
    test::WhenModalOpens([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      // Looked up again for each step because Tab moves the focus. The box itself receives the key
      // when none of its children has the focus.
      const auto focus = [box] { return box->focusWidget() != nullptr ? box->focusWidget() : box; };
      for (const test::KeyStep& step : steps) test::SendKey(focus(), step);
      // In such a row the steps themselves give the answer, so the box may already be closing and
      // the checks below would not hold.
      if (thenKey == 0) return;
      // A letter clicks its button a moment later: none is on its way.
      QVERIFY(box->isVisible());
      for (const QAbstractButton* button : box->buttons()) QVERIFY(!button->isDown());
      QTest::keyClick(focus(), Qt::Key(thenKey));
    });
    std::optional<bool> answered;
    OpenQuestion(nullptr, QStringLiteral("Continuar?"), [&answered](bool yes) { answered = yes; });
    QTRY_VERIFY(answered.has_value());
    QCOMPARE(*answered, answer);
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(TestMessageBoxes)
#include "test_message_boxes.moc"
