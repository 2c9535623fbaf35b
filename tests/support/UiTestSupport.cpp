/*
 * Lets window tests run without a person: a recorder answers the message boxes, a polling timer
 * drives modal windows, and keys are sent as events. A WindowTest calls PrepareFolders before
 * CreateWindows, which needs the program folder, and CloseAll takes everything down again,
 * clearing the global window pointers before the windows they point to.
 */
#include "support/UiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ui/MessageBoxes.h"

namespace zelvano::test {

BoxRecorder::BoxRecorder() {
  // The answerer keeps a pointer to this recorder, so the destructor has to take it away before
  // the object is gone.
  ui::SetModalAnswerer([this](QMessageBox& box) {
    QStringList buttons;
    for (QAbstractButton* button : box.buttons()) buttons << button->text();
    boxes.push_back(
        {box.windowTitle(), box.text(), box.icon(), buttons, QThread::currentThread() == qApp->thread()});
  });
}

BoxRecorder::~BoxRecorder() { ui::SetModalAnswerer({}); }

void WhenModalOpens(std::function<void(QWidget*)> action) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(5);
  // Gives up after about five seconds, so a modal that never opens cannot catch a later one.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action), ticks = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    // Ticks count only while no modal is open: 1000 ticks of 5 ms make the five seconds.
    if (!modal && ++ticks < 1000) return;
    // Stopped before the action, which may run an event loop of its own and would otherwise be
    // started again by the next tick.
    poll->stop();
    poll->deleteLater();
    if (modal) action(modal);
  });
  poll->start();
}

CurrentDirectory::CurrentDirectory(const QString& folder) : previous_(QDir::currentPath()) {
  QDir::setCurrent(folder);
}

CurrentDirectory::~CurrentDirectory() { QDir::setCurrent(previous_); }

void AddKeysThatClickAButton() {
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
  QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

void SendKey(QWidget* receiver, const KeyStep& step) {
  QString text;
  if (const char ascii = QTest::keyToAscii(step.key); ascii != 0) text = QChar::fromLatin1(ascii);
  // A press that a shortcut takes ends here, without a key event for the widget; a release skips
  // this step.
  if (step.type == QEvent::KeyPress &&
      qt_sendShortcutOverrideEvent(receiver, step.time, step.key, step.modifiers, text, step.repeat))
    return;
  QKeyEvent event(step.type, step.key, step.modifiers, text, step.repeat);
  event.setTimestamp(step.time);
  QApplication::sendEvent(receiver, &event);
}

void WindowTest::PrepareFolders() {
  programFolder_ = std::make_unique<TempFolder>();
  currentFolder_ = std::make_unique<TempFolder>();
  currentDirectory_ =
      std::make_unique<CurrentDirectory>(QString::fromStdString(currentFolder_->WithSeparator()));
  boxes_ = std::make_unique<BoxRecorder>();
}

void WindowTest::CreateWindows() {
  window_ = std::make_unique<ui::TfrZelvano>(programFolder_->WithSeparator());
  ui::frZelvano = window_.get();
  config_ = std::make_unique<ui::TfrConfig>(programFolder_->WithSeparator(), window_.get());
  ui::frConfig = config_.get();
}

void WindowTest::CloseAll() {
  // The dialog was built on the window, so it goes first; the current directory is restored before
  // its folder is removed.
  ui::frConfig = nullptr;
  config_.reset();
  ui::frZelvano = nullptr;
  window_.reset();
  boxes_.reset();
  currentDirectory_.reset();
  currentFolder_.reset();
  programFolder_.reset();
}

QStringList TabVisits(QWidget* window, QWidget* start, int presses) {
  QApplication::setActiveWindow(window);
  // The odd entry fails the caller's comparison and shows the cause in its message.
  if (!QTest::qWaitForWindowActive(window)) return {"(window not active)"};
  start->setFocus();
  QStringList visited;
  for (int i = 0; i < presses; ++i) {
    // Tab moves the focus, so the receiver is looked up anew for each press.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << QApplication::focusWidget()->objectName();
  }
  return visited;
}

}  // namespace zelvano::test
