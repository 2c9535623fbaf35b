#pragma once
// Enter and keypad Enter click the button that has the focus, as Space does, in any window
// (Qt does so only for a dialog's default buttons, which would also take Enter from the edits);
// their auto-repeat clicks nothing, as Space's does not.

#include <QAbstractButton>

namespace zelvano::ui {

void EnterClicksButton(QAbstractButton* button);

}  // namespace zelvano::ui
