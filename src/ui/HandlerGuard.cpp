/*
 * Runs a handler and shows what it throws in an error box.
 */
#include "ui/HandlerGuard.h"

#include "ui/MessageBoxes.h"

namespace zelvano::ui {

void RunGuarded(QWidget* window, const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    ShowErrorBox(window, ErrorMessage(std::current_exception()));
  }
}

QString ErrorMessage(const std::exception_ptr& error) {
  try {
    // Thrown again only to learn its type. The pointer must not be null, which rethrow_exception
    // does not allow.
    std::rethrow_exception(error);
  } catch (const std::exception& raised) {
    return QString::fromUtf8(raised.what());
  } catch (...) {
    return QStringLiteral("Erro desconhecido");
  }
}

}  // namespace zelvano::ui
