#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QThread>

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

QString ApplicationTitle() { return QStringLiteral("Zelvano3"); }

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorText(message), QMessageBox::Ok, parent);
  RunModal(box);
}

void OpenErrorBox(QWidget* parent, const QString& message, std::function<void()> closed) {
  auto* box =
      new QMessageBox(QMessageBox::Critical, ApplicationTitle(), ErrorText(message), QMessageBox::Ok, parent);
  OpenModal(box, [closed = std::move(closed)](QMessageBox&) { closed(); });
}

void OpenQuestion(QWidget* parent, const QString& question, std::function<void(bool)> answered) {
  auto* box =
      new QMessageBox(QMessageBox::Question, ApplicationTitle(), question, QMessageBox::NoButton, parent);
  QPushButton* sim = box->addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
  QPushButton* nao = box->addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
  box->setDefaultButton(nao);
  box->setEscapeButton(nao);
  OpenModal(box, [sim, answered = std::move(answered)](QMessageBox& closedBox) {
    answered(closedBox.clickedButton() == sim);
  });
}

void AvisoBox::MsgWarning(const std::string& text) {
  if (QThread::currentThread() == qApp->thread()) {
    WarningBox box(QString::fromStdString(text));
    RunModal(box);
    return;
  }
  // The settings store also reports from an operation's worker thread.
  AwaitOnWindowThread([&text](std::function<void()> done) {
    OpenModal(new WarningBox(QString::fromStdString(text)),
              [done = std::move(done)](QMessageBox&) { done(); });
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

void OpenModal(QMessageBox* box, std::function<void(QMessageBox&)> closed) {
  if (Answerer()) {
    Answerer()(*box);
    closed(*box);
    delete box;
    return;
  }
  box->setWindowModality(Qt::ApplicationModal);
  QObject::connect(box, &QDialog::finished, box, [box, closed = std::move(closed)] {
    box->deleteLater();
    closed(*box);
  });
  box->show();
}

}  // namespace zelvano
