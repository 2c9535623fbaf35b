#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "operations/LoggingConsole.h"
#include "ui/WindowThread.h"

namespace zelvano {
namespace {

ModalAnswerer& Answerer() {
  static ModalAnswerer answerer;
  return answerer;
}

// Beeps when it opens and centres itself on the screen once its size is known.
class WarningBox : public QMessageBox {
 public:
  explicit WarningBox(const QString& text)
      : QMessageBox(QMessageBox::Warning, QStringLiteral("Atenção"), text, QMessageBox::NoButton, nullptr,
                    Qt::Dialog | Qt::WindowStaysOnTopHint) {
    QPushButton* ok = addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    setDefaultButton(ok);
    setEscapeButton(ok);
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (QScreen* tela = screen()) {
      setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), tela->availableGeometry()));
    }
    QApplication::beep();
  }
};

}  // namespace

QString ErrorText(const QString& message) {
  // One rule for the box and for migracao.log.
  return QString::fromStdString(ErrorBoxText(message.toStdString()));
}

QString ApplicationTitle(const QString& executablePath) {
  QString title = QFileInfo(executablePath).fileName();
  title.truncate(title.indexOf(u'.') < 0 ? title.size() : title.indexOf(u'.'));
  if (title.isEmpty()) return title;
  return title.left(1) + title.mid(1).toLower();
}

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ErrorText(message), QMessageBox::Ok, parent);
  RunModal(box);
}

bool AskQuestion(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(QCoreApplication::applicationFilePath()), question,
                  QMessageBox::NoButton, parent);
  QPushButton* sim = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
  QPushButton* nao = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
  box.setDefaultButton(nao);
  box.setEscapeButton(nao);
  RunModal(box);
  return box.clickedButton() == sim;
}

void AvisoBox::MsgWarning(const std::string& text) {
  // The settings store also reports from an operation's worker thread.
  OnWindowThread([&text] {
    WarningBox box(QString::fromStdString(text));
    RunModal(box);
  });
}

void SetModalAnswerer(ModalAnswerer answerer) { Answerer() = std::move(answerer); }

void RunModal(QMessageBox& box) {
  if (Answerer()) {
    Answerer()(box);
    return;
  }
  box.exec();
}

}  // namespace zelvano
