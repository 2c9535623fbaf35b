#pragma once
// Every event handler of the windows runs behind this guard, so no exception crosses the event
// loop: an escaping exception skips the rest of the handler, is shown in the error box, and the
// program goes on.

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace zelvano::ui {

void RunGuarded(QWidget* window, const std::function<void()>& handler);

// The text the error box shows for `error`.
QString ErrorMessage(const std::exception_ptr& error);

}  // namespace zelvano::ui
