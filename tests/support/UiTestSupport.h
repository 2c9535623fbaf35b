#pragma once
// What the window tests share: message boxes answered and recorded instead of waiting for a
// person, a modal window driven from a timer, and a current directory changed for one test.

#include <QMessageBox>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "support/TempFolder.h"
#include "ui/TfrConfig.h"
#include "ui/TfrZelvano.h"

namespace zelvano::test {

struct RecordedBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QStringList buttons;
  bool onWindowThread;  // boxes are widgets: they belong on the window's thread
};

// While alive, every box the program opens is recorded and closed at once.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;

  std::vector<RecordedBox> boxes;
};

// Runs `action` on the modal window (dialog) once it is open; the caller then starts it.
void WhenModalOpens(std::function<void(QWidget*)> action);

// The data of a test that presses a key on a focused button: columns "key" and "modifiers", a row
// for each key that clicks a button (Enter, keypad Enter, Space).
void AddKeysThatClickAButton();

// One key event as the platform hands it over: a press goes to the shortcut map first, as QTest's
// do; `repeat` is Qt's auto-repeat flag, `time` the event's timestamp (0: not known).
struct KeyStep {
  QEvent::Type type;  // QEvent::KeyPress or QEvent::KeyRelease
  Qt::Key key;
  bool repeat = false;
  quint64 time = 0;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
void SendKey(QWidget* receiver, const KeyStep& step);

// Activates `window`, puts the focus on `start` and presses Tab `presses` times: the names of the
// widgets visited, in order.
QStringList TabVisits(QWidget* window, QWidget* start, int presses);

// Makes `folder` the current directory until the end of the scope.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const QString& folder);
  ~CurrentDirectory();
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  QString previous_;
};

// The folders, current directory, box recorder and windows of one test of the main window.
class WindowTest : public QObject {
 protected:
  // A program folder, a current directory of the test's own, and boxes recorded: each init().
  void PrepareFolders();
  // The main window and its configuration dialog on the program folder, as the program makes them.
  void CreateWindows();
  // Windows first, then the rest: each cleanup().
  void CloseAll();

  template <typename T = QWidget>
  T* Child(const char* name) {
    T* found = window_->findChild<T*>(name);
    if (!found) qFatal("no widget %s", name);
    return found;
  }
  QString Log() { return Child<QPlainTextEdit>("mmOperacao")->toPlainText(); }
  // An operation started by a click returns at once: waits for its end (and its error box).
  bool WaitForOperation(int timeoutMs = 120'000) {
    return QTest::qWaitFor([this] { return !window_->Busy(); }, timeoutMs);
  }

  std::unique_ptr<TempFolder> programFolder_;
  std::unique_ptr<TempFolder> currentFolder_;
  std::unique_ptr<CurrentDirectory> currentDirectory_;
  std::unique_ptr<BoxRecorder> boxes_;
  std::unique_ptr<ui::TfrZelvano> window_;
  std::unique_ptr<ui::TfrConfig> config_;
};

}  // namespace zelvano::test
