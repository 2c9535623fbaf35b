#pragma once
// The program's two kinds of message box: the error box of a failing event handler and the
// warning box of the settings store. Tests answer them through SetModalAnswerer.

#include <QMessageBox>
#include <functional>
#include <string>

#include "settings/Aviso.h"

namespace zelvano::ui {

// The error box's text: the message, with a full stop appended when the code of its last
// character is above that of the full stop (46).
QString ErrorText(const QString& message);

// The title of the program's boxes, whatever the executable is called.
QString ApplicationTitle();

// Modal error box: error icon, a single OK, the application title.
void ShowErrorBox(QWidget* parent, const QString& message);
// The same box opened from the window's event loop, without a loop of its own: `closed` runs
// once the operator has closed it.
void OpenErrorBox(QWidget* parent, const QString& message, std::function<void()> closed);

// Question box: question icon, "Sim" and "Não", "Não" the default and the answer of Esc and of
// closing the box. Opened without a loop of its own; `answered` gets true for "Sim". The
// paragraphs between the question's first and last are its informative text, in a part that
// scrolls ("questionDetails"), so that the box fits the screen.
void OpenQuestion(QWidget* parent, const QString& question, std::function<void(bool)> answered);

// The warning box of TMigracao: "Atenção", warning icon, a single "&OK"; it beeps when it
// opens, Esc closes it, and it stays on top, centred on the screen. Shown on the window's
// thread whichever thread reports.
class AvisoBox : public settings::Aviso {
 public:
  void MsgWarning(const std::string& text) override;
};

// Runs `box` modally; a key held down before it opened does not answer it (see HeldKeys.h).
// While a test has set an answerer, the box is handed to it instead, ready to be inspected, shown
// or closed; an empty answerer brings the real modal loop back.
using ModalAnswerer = std::function<void(QMessageBox&)>;
void SetModalAnswerer(ModalAnswerer answerer);
void RunModal(QMessageBox& box);
// Shows `box` application-modal and returns at once; `closed` runs when it is closed, and the
// box is then deleted. An answerer set by a test gets it first, as with RunModal.
void OpenModal(QMessageBox* box, std::function<void(QMessageBox&)> closed);

}  // namespace zelvano::ui
