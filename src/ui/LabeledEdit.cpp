#include "ui/LabeledEdit.h"

#include <QValidator>
#include <algorithm>

namespace zelvano {
namespace {

constexpr int kLabelHeight = 13;
constexpr int kLabelGap = 3;

}  // namespace

// A validator sees every change of the text, also those made with setText or a paste, and may
// rewrite it: that makes it the one place where the text is kept to one line and its case changed.
class LabeledEdit::SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  bool maiusculas = false;

  State validate(QString& texto, int& posicao) const override {
    const auto quebra =
        std::find_if(texto.cbegin(), texto.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (quebra != texto.cend()) {
      texto.truncate(quebra - texto.cbegin());
      posicao = std::min(posicao, static_cast<int>(texto.size()));
    }
    if (maiusculas) {
      const QString maiusculo = texto.toUpper();
      if (maiusculo != texto) {
        posicao += static_cast<int>(maiusculo.size() - texto.size());
        texto = maiusculo;
      }
    }
    return Acceptable;
  }
};

LabeledEdit::LabeledEdit(const QString& legenda, QWidget* pai)
    : QLineEdit(pai), FLabel(new QLabel(legenda, pai)), FValidator(new SingleLineValidator(this)) {
  FLabel->setBuddy(this);
  setValidator(FValidator);
}

void LabeledEdit::SetBounds(const QRect& area) {
  setGeometry(area);
  FLabel->setGeometry(area.left(), area.top() - kLabelGap - kLabelHeight, FLabel->sizeHint().width(),
                      kLabelHeight);
}

void LabeledEdit::SetUpperCase(bool maiusculas) {
  if (maiusculas == UpperCase()) return;
  FValidator->maiusculas = maiusculas;
  if (maiusculas) setText(text());
}

bool LabeledEdit::UpperCase() const { return FValidator->maiusculas; }

}  // namespace zelvano
