#pragma once
// A key held down before a window opened reaches that window as the key's auto-repeat: the X
// server and Windows repeat a held key into whichever window has the focus, and a key whose press
// was a real key event but whose release went by XSendEvent stays down in the X server, repeating,
// until it ends. Qt acts on repeats: QPushButton clicks on an auto-repeated Enter, QDialog and
// QMessageBox close on Esc, QMessageBox clicks a button on its letter; only Space is guarded (a
// button clicks on the release of a press it saw). None of them is the operator's answer.

#include <QWidget>

namespace zelvano::ui {

// From now on `window` (and what it holds) gets no auto-repeat of a key whose press it did not
// see since it was last shown: neither as a key press, nor as a shortcut.
void IgnoreKeysHeldBeforeOpening(QWidget* window);

}  // namespace zelvano::ui
