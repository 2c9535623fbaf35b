#include "ui/HeldKeys.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>

namespace zelvano::ui {
namespace {

// Installed on the application: key events go to the focus widget, and shortcut overrides are
// asked of it before any shortcut of the window fires.
class HeldKeyFilter : public QObject {
 public:
  explicit HeldKeyFilter(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show && watched == window_) keys_.clear();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
      return false;
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window_) return false;
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    Key& key = keys_[keyEvent->key()];
    const quint64 time = keyEvent->timestamp();
    const bool repeat = keyEvent->isAutoRepeat();
    // A key event the focus widget ignores goes on to its parents, through here again: the same
    // event must leave the same state.
    if (type == QEvent::KeyRelease) {
      if (!repeat) {
        if (key.pressedHere || key.releasedAt != time) key.wasPressedHere = key.pressedHere;
        key.pressedHere = false;
        key.releasedAt = time;
      }
    } else if (!repeat && time != 0 && time == key.releasedAt) {
      // The X server repeats a held key as a release and a press of the same time (Qt's own test
      // of a repeat), which Qt flags only when the press has arrived by the time it reads the
      // release: the key is still down, and this press is no new one.
      key.pressedHere = key.wasPressedHere;
      return Drop(event);
    } else if (!repeat) {
      key.pressedHere = true;
    }
    return repeat && !key.pressedHere && Drop(event);
  }

 private:
  // An accepted override keeps the window's shortcuts out of it; the key press after it ends here.
  static bool Drop(QEvent* event) {
    event->accept();
    return true;
  }

  struct Key {
    bool pressedHere = false;     // its press reached the window since it was shown
    quint64 releasedAt = 0;       // the time of its last release (0: none, or not known)
    bool wasPressedHere = false;  // pressedHere before that release
  };
  QWidget* window_;
  QHash<int, Key> keys_;
};

}  // namespace

void IgnoreKeysHeldBeforeOpening(QWidget* window) { qApp->installEventFilter(new HeldKeyFilter(window)); }

}  // namespace zelvano::ui
