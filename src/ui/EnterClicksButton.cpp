#include "ui/EnterClicksButton.h"

#include <QEvent>
#include <QKeyEvent>

namespace zelvano {

namespace {

class EnterClick : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* alvo, QEvent* evento) override {
    if (evento->type() == QEvent::KeyPress) {
      const auto* tecla = static_cast<QKeyEvent*>(evento);
      const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
      if (enter && (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        static_cast<QAbstractButton*>(alvo)->click();
        return true;
      }
    }
    return QObject::eventFilter(alvo, evento);
  }
};

}  // namespace

void EnterClicksButton(QAbstractButton* botao) { botao->installEventFilter(new EnterClick(botao)); }

}  // namespace zelvano
