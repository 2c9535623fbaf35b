#pragma once
// A single-line edit with its caption in a label 13 pixels high, 3 pixels above the edit and
// flush with its left edge. As in a native single-line edit, a line break set by the program or
// pasted ends the text there. With upper-case character case on, every character, whether typed,
// pasted or set by the program, is shown and held in upper case.

#include <QLabel>
#include <QLineEdit>

namespace zelvano::ui {

class LabeledEdit : public QLineEdit {
  Q_OBJECT

 public:
  LabeledEdit(const QString& caption, QWidget* parent);

  // Places the edit at `area` and its label above it.
  void SetBounds(const QRect& area);
  QLabel* EditLabel() const { return label_; }

  void SetUpperCase(bool upperCase);
  bool UpperCase() const;

 private:
  class SingleLineValidator;

  QLabel* label_;
  SingleLineValidator* validator_;
};

}  // namespace zelvano::ui
