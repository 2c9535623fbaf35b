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
  explicit WarningBox(const QString& texto)
      : QMessageBox(QMessageBox::Warning, QStringLiteral("Atenção"), texto, QMessageBox::NoButton, nullptr,
                    Qt::Dialog | Qt::WindowStaysOnTopHint) {
    QPushButton* ok = addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    setDefaultButton(ok);
    setEscapeButton(ok);
  }

 protected:
  void showEvent(QShowEvent* evento) override {
    QMessageBox::showEvent(evento);
    if (QScreen* tela = screen()) {
      setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), tela->availableGeometry()));
    }
    QApplication::beep();
  }
};

}  // namespace

QString ErrorText(const QString& mensagem) {
  // One rule for the box and for migracao.log.
  return QString::fromStdString(ErrorBoxText(mensagem.toStdString()));
}

QString ApplicationTitle(const QString& caminhoExecutavel) {
  QString titulo = QFileInfo(caminhoExecutavel).fileName();
  titulo.truncate(titulo.indexOf(u'.') < 0 ? titulo.size() : titulo.indexOf(u'.'));
  if (titulo.isEmpty()) return titulo;
  return titulo.left(1) + titulo.mid(1).toLower();
}

void ShowErrorBox(QWidget* pai, const QString& mensagem) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(QCoreApplication::applicationFilePath()),
                  ErrorText(mensagem), QMessageBox::Ok, pai);
  RunModal(box);
}

bool AskQuestion(QWidget* pai, const QString& pergunta) {
  QMessageBox box(QMessageBox::Question, ApplicationTitle(QCoreApplication::applicationFilePath()), pergunta,
                  QMessageBox::NoButton, pai);
  QPushButton* sim = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
  QPushButton* nao = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
  box.setDefaultButton(nao);
  box.setEscapeButton(nao);
  RunModal(box);
  return box.clickedButton() == sim;
}

void AvisoBox::MsgWarning(const std::string& texto) {
  // The settings store also reports from an operation's worker thread.
  OnWindowThread([&texto] {
    WarningBox box(QString::fromStdString(texto));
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
