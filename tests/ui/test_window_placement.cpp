// The main window on a 1024x768 screen (screen-1024x768.json) at the scaling CTest sets (100% and
// 150%): its frame starts inside the room the screen leaves, so the title bar is within reach, and
// the six captions fit their buttons beside the check mark.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "support/UiTestSupport.h"
#include "ui/TfrZelvano.h"

using namespace zelvano;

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
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const QSize pixels = (QSizeF(screen->geometry().size()) * scale).toSize();
    // The scaled screen's size in whole logical pixels: one more device pixel at most.
    if (qAbs(pixels.width() - 1024) > 1 || qAbs(pixels.height() - 768) > 1) {
      QSKIP(qPrintable(QStringLiteral("the platform's screen is %1x%2, not the one of screen-1024x768.json")
                           .arg(pixels.width())
                           .arg(pixels.height())));
    }
    showWindow();
    const QRect room = screen->availableGeometry();
    const QRect frame = window_->frameGeometry();
    QVERIFY2(room.contains(frame.topLeft()), qPrintable(QStringLiteral("frame at %1,%2 in %3x%4")
                                                            .arg(frame.x())
                                                            .arg(frame.y())
                                                            .arg(room.width())
                                                            .arg(room.height())));
    if (scale == 1) QVERIFY(room.contains(frame));
  }
};

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
