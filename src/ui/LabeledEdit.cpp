#include "ui/LabeledEdit.h"

#include <QValidator>
#include <algorithm>

namespace zelvano::ui {
namespace {

constexpr int kLabelHeight = 13;
constexpr int kLabelGap = 3;

}  // namespace

// A validator sees every change of the text, also those made with setText or a paste, and may
// rewrite it: that makes it the one place where the text is kept to one line and its case changed.
class LabeledEdit::SingleLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  bool upperCase = false;

  State validate(QString& text, int& position) const override {
    const auto lineBreak =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (lineBreak != text.cend()) {
      text.truncate(lineBreak - text.cbegin());
      position = std::min(position, static_cast<int>(text.size()));
    }
    if (upperCase) {
      const QString upper = text.toUpper();
      if (upper != text) {
        position += static_cast<int>(upper.size() - text.size());
        text = upper;
      }
    }
    return Acceptable;
  }
};

LabeledEdit::LabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent), label_(new QLabel(caption, parent)), validator_(new SingleLineValidator(this)) {
  label_->setBuddy(this);
  setValidator(validator_);
}

void LabeledEdit::SetBounds(const QRect& area) {
  setGeometry(area);
  label_->setGeometry(area.left(), area.top() - kLabelGap - kLabelHeight, label_->sizeHint().width(),
                      kLabelHeight);
}

void LabeledEdit::SetUpperCase(bool upperCase) {
  if (upperCase == UpperCase()) return;
  validator_->upperCase = upperCase;
  if (upperCase) setText(text());
}

bool LabeledEdit::UpperCase() const { return validator_->upperCase; }

}  // namespace zelvano::ui
