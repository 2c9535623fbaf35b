/*
 * Clicks a button on Enter through an event filter, which sees the button's events before the
 * button does.
 */
#include "ui/EnterClicksButton.h"

#include <QEvent>
#include <QKeyEvent>

namespace zelvano::ui {

namespace {

class EnterClick : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
      // Keypad Enter carries the keypad modifier, so that one is ignored; Enter with Ctrl, Shift
      // or Alt goes on to the usual handling.
      if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // A held Enter clicks once, as Space does.
        if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(watched)->click();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

// The button is the filter's parent and deletes it. The cast in eventFilter relies on the filter
// being installed on buttons only.
void EnterClicksButton(QAbstractButton* button) { button->installEventFilter(new EnterClick(button)); }

}  // namespace zelvano::ui
