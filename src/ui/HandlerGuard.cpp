#include "ui/HandlerGuard.h"

#include <QString>
#include <exception>

#include "ui/MessageBoxes.h"

namespace zelvano {

void RunGuarded(QWidget* window, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowErrorBox(window, QString::fromUtf8(error.what()));
  } catch (...) {
    ShowErrorBox(window, QStringLiteral("Erro desconhecido"));
  }
}

}  // namespace zelvano
