#include "ui/LabeledEdit.h"

#include <QValidator>

namespace zelvano {
namespace {

constexpr int kLabelHeight = 13;
constexpr int kLabelGap = 3;

// A validator sees every change of the text, also those made with setText, and may rewrite it:
// that makes it the one place where the case is changed.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& texto, int& posicao) const override {
    const QString maiusculo = texto.toUpper();
    if (maiusculo != texto) {
      posicao += static_cast<int>(maiusculo.size() - texto.size());
      texto = maiusculo;
    }
    return Acceptable;
  }
};

}  // namespace

LabeledEdit::LabeledEdit(const QString& legenda, QWidget* pai)
    : QLineEdit(pai), FLabel(new QLabel(legenda, pai)) {
  FLabel->setBuddy(this);
}

void LabeledEdit::SetBounds(const QRect& area) {
  setGeometry(area);
  FLabel->setGeometry(area.left(), area.top() - kLabelGap - kLabelHeight, FLabel->sizeHint().width(),
                      kLabelHeight);
}

void LabeledEdit::SetUpperCase(bool maiusculas) {
  if (maiusculas == UpperCase()) return;
  setValidator(maiusculas ? new UpperCaseValidator(this) : nullptr);
  if (maiusculas) setText(text());
}

}  // namespace zelvano
