#pragma once
// The program's two kinds of message box: the error box of a failing event handler and the
// warning box of the settings store. Tests answer them through SetModalAnswerer.

#include <QMessageBox>
#include <functional>
#include <string>

#include "settings/Aviso.h"

namespace zelvano {

// The error box's text: the message, with a full stop appended when the code of its last
// character is above that of the full stop (46).
QString ErrorText(const QString& message);

// The application title: the executable's file name without its folder, cut before its first
// full stop, every letter after the first in lower case.
QString ApplicationTitle(const QString& executablePath);

// Modal error box: error icon, a single OK, the application title.
void ShowErrorBox(QWidget* parent, const QString& message);

// Modal question box: question icon, "Sim" and "Não", "Não" the default and the answer of Esc
// and of closing the box. True for "Sim".
bool AskQuestion(QWidget* parent, const QString& question);

// The warning box of TMigracao: "Atenção", warning icon, a single "&OK"; it beeps when it
// opens, Esc closes it, and it stays on top, centred on the screen. Shown on the window's
// thread whichever thread reports.
class AvisoBox : public Aviso {
 public:
  void MsgWarning(const std::string& text) override;
};

// Runs `box` modally. While a test has set an answerer, the box is handed to it instead, ready
// to be inspected, shown or closed; an empty answerer brings the real modal loop back.
using ModalAnswerer = std::function<void(QMessageBox&)>;
void SetModalAnswerer(ModalAnswerer answerer);
void RunModal(QMessageBox& box);

}  // namespace zelvano
