#include "ui/HeldKeys.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <utility>

namespace zelvano {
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
    bool repeat = keyEvent->isAutoRepeat();
    if (type == QEvent::KeyRelease) {
      if (!repeat) {
        key.releasedAt = keyEvent->timestamp();
        key.wasPressedHere = std::exchange(key.pressedHere, false);
      }
    } else if (!repeat) {
      // The X server repeats a key as a release and a press of the same time, which Qt takes for
      // a repeat only when both have arrived by the time it reads the release; it misses some.
      repeat = keyEvent->timestamp() != 0 && keyEvent->timestamp() == key.releasedAt;
      key.pressedHere = repeat ? key.wasPressedHere : true;
    }
    if (!repeat || key.pressedHere) return false;
    // An accepted override keeps the window's shortcuts out of it; the key press after it ends here.
    event->accept();
    return true;
  }

 private:
  struct Key {
    bool pressedHere = false;     // its press reached the window since it was shown
    quint64 releasedAt = 0;       // the time of its last release (0: none, or a time not known)
    bool wasPressedHere = false;  // pressedHere before that release
  };
  QWidget* window_;
  QHash<int, Key> keys_;
};

}  // namespace

void IgnoreKeysHeldBeforeOpening(QWidget* window) { qApp->installEventFilter(new HeldKeyFilter(window)); }

}  // namespace zelvano
