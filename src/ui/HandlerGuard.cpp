#include "ui/HandlerGuard.h"

#include <QString>
#include <exception>

#include "ui/MessageBoxes.h"

namespace zelvano {

void RunGuarded(QWidget* janela, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& erro) {
    ShowErrorBox(janela, QString::fromUtf8(erro.what()));
  } catch (...) {
    ShowErrorBox(janela, QStringLiteral("Erro desconhecido"));
  }
}

}  // namespace zelvano
