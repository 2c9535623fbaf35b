// The main window on a 1024x768 screen (screen-1024x768.json) at the scaling CTest sets (100% and
// 150%): its frame starts inside the room the screen leaves, so the title bar is within reach, and
// the six captions fit their buttons beside the check mark.
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "support/UiTestSupport.h"
#include "ui/MessageBoxes.h"
#include "ui/TfrZelvano.h"

using namespace zelvano;
using namespace zelvano::ui;

class TestWindowPlacement : public test::WindowTest {
  Q_OBJECT

  void showWindow() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

 private slots:
  void init() {
    PrepareFolders();
    CreateWindows();
  }
  void cleanup() { CloseAll(); }

  void captionsFitTheirButtons() {
    showWindow();
    for (const char* name :
         {"btnConfiguracao", "btnBackup", "btnInstalar", "btnRestore", "btnVerificar", "btnAtualizar"}) {
      auto* button = Child<QPushButton>(name);
      // What the style needs to draw the check mark and the whole caption.
      QVERIFY2(
          button->sizeHint().width() <= button->width(),
          qPrintable(button->text() + QStringLiteral(" needs %1 pixels").arg(button->sizeHint().width())));
    }
  }

  void opensInsideTheScreen() {
    skipUnlessTheSmallScreen();
    showWindow();
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window_->frameGeometry();
    QVERIFY2(room.contains(frame.topLeft()), qPrintable(QStringLiteral("frame at %1,%2 in %3x%4")
                                                            .arg(frame.x())
                                                            .arg(frame.y())
                                                            .arg(room.width())
                                                            .arg(room.height())));
    if (scale == 1) QVERIFY(room.contains(frame));
  }

  // BACKUP's question with many findings: the question and both buttons on the screen, the
  // findings in a part that scrolls.
  void longQuestion_buttonsOnTheScreenFindingsScroll() {
    skipUnlessTheSmallScreen();
    QString findings = QStringLiteral("Nomes que são palavras reservadas no Firebird 3.0:");
    for (int i = 0; i < 80; ++i) findings += QStringLiteral("\n- tabela CLIENTES_%1: coluna POSITION").arg(i);
    const QString question =
        QStringLiteral("O banco de dados tem o que o Firebird 3.0 não aceita como está:\n\n") + findings +
        QStringLiteral("\n\nDeseja continuar o BACKUP assim mesmo?");
    boxes_.reset();  // the real box, shown
    bool answered = false;
    OpenQuestion(nullptr, question, [&answered](bool) { answered = true; });
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) box = found;
    }
    QVERIFY(box != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QRect room = box->screen()->availableGeometry();
    QVERIFY2(room.contains(box->frameGeometry()), qPrintable(QStringLiteral("box %1x%2 at %3,%4")
                                                                 .arg(box->frameGeometry().width())
                                                                 .arg(box->frameGeometry().height())
                                                                 .arg(box->x())
                                                                 .arg(box->y())));
    for (QAbstractButton* button : box->buttons()) {
      const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
      QVERIFY2(room.contains(onScreen), qPrintable(button->text()));
    }
    QVERIFY(box->text().endsWith(QStringLiteral("Deseja continuar o BACKUP assim mesmo?")));
    auto* details = box->findChild<QScrollArea*>(QStringLiteral("questionDetails"));
    QVERIFY(details != nullptr);
    QVERIFY(details->verticalScrollBar()->maximum() > 0);
    QVERIFY(box->informativeText().contains(QStringLiteral("CLIENTES_79")));
    box->buttons().front()->click();
    QTRY_VERIFY(answered);
  }

 private:
  void skipUnlessTheSmallScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const QSize pixels = (QSizeF(screen->geometry().size()) * scale).toSize();
    // The scaled screen's size in whole logical pixels: one more device pixel at most.
    if (qAbs(pixels.width() - 1024) > 1 || qAbs(pixels.height() - 768) > 1) {
      QSKIP(qPrintable(QStringLiteral("the platform's screen is %1x%2, not the one of screen-1024x768.json")
                           .arg(pixels.width())
                           .arg(pixels.height())));
    }
  }
};

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
