/*
 * Builds the program's message boxes and hands each to RunModal, which returns once the box is
 * answered, or to OpenModal, which returns at once and reports through a callback. Both look first
 * at the one stored answerer: if it is set, it gets the box and the usual modal path is skipped.
 * Otherwise the held-key filter goes on before the box appears. A warning raised off the window's
 * thread is handed over to that thread, where its box is built and opened.
 */
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QThread>

#include "operations/log/LoggingConsole.h"
#include "ui/HeldKeys.h"
#include "ui/WindowThread.h"

namespace zelvano::ui {
namespace {

// A static inside the function is built on first use, so an answerer can be set however early. It
// starts empty, which means real boxes.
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
    if (QScreen* primary = screen()) {
      // Despite its name, `primary` is the screen the box is on. The available geometry leaves out
      // task bars and docks.
      setGeometry(
          QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), primary->availableGeometry()));
    }
    QApplication::beep();
  }
};

// A question with paragraphs between its first and its last (the findings before a BACKUP) keeps
// those two in view with the buttons and puts the rest in a part of its own that scrolls, no
// taller than half the screen: however many findings, "Sim" and "Não" stay on a small screen.
void SetQuestionText(QMessageBox& box, const QString& question) {
  // For "A\n\nB\n\nC\n\nD" the text becomes "A\n\nD" and the informative text "B\n\nC". With one
  // or two paragraphs nothing lies between, and the question stays whole.
  const QStringList paragraphs = question.split(QStringLiteral("\n\n"));
  if (paragraphs.size() < 3) {
    box.setText(question);
    return;
  }
  box.setText(paragraphs.front() + QStringLiteral("\n\n") + paragraphs.back());
  box.setInformativeText(paragraphs.mid(1, paragraphs.size() - 2).join(QStringLiteral("\n\n")));
  // Qt's internal name for the label, which exists only once there is informative text. If it is
  // not found, the box still shows everything, only without scrolling.
  auto* details = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (details == nullptr || grid == nullptr) return;
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("questionDetails"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The label must still be in the grid to be replaced, so this comes before setWidget takes it
  // over. replaceWidget returns the old layout item, which the caller owns; deleting it leaves the
  // label alive.
  delete grid->replaceWidget(details, scroll);
  scroll->setWidget(details);
  const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
  if (screen != nullptr) scroll->setMaximumHeight(screen->availableGeometry().height() / 2);
}

}  // namespace

QString ErrorText(const QString& message) {
  // One rule for the box and for migracao.log.
  return QString::fromStdString(operations::ErrorBoxText(message.toStdString()));
}

QString ApplicationTitle() { return QStringLiteral("Zelvano3"); }

void ShowErrorBox(QWidget* parent, const QString& message) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), ErrorText(message), QMessageBox::Ok, parent);
  RunModal(box);
}

void OpenErrorBox(QWidget* parent, const QString& message, std::function<void()> closed) {
  // On the heap, because this function returns while the box is still open; OpenModal deletes it.
  auto* box =
      new QMessageBox(QMessageBox::Critical, ApplicationTitle(), ErrorText(message), QMessageBox::Ok, parent);
  OpenModal(box, [closed = std::move(closed)](QMessageBox&) { closed(); });
}

void OpenQuestion(QWidget* parent, const QString& question, std::function<void(bool)> answered) {
  auto* box =
      new QMessageBox(QMessageBox::Question, ApplicationTitle(), QString(), QMessageBox::NoButton, parent);
  QPushButton* sim = box->addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
  QPushButton* nao = box->addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
  SetQuestionText(*box, question);
  box->setDefaultButton(nao);
  box->setEscapeButton(nao);
  OpenModal(box, [sim, answered = std::move(answered)](QMessageBox& closedBox) {
    // Every result but a click on "Sim" is false, a null clicked button included.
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
    // Widgets may be created only on the window's thread, so the box is built inside this call.
    // `text` is captured by reference and must outlive it.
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
  // Before exec: the filter forgets its keys on the box's Show event, so it has to be there to see
  // it.
  IgnoreKeysHeldBeforeOpening(&box);
  box.exec();
}

void OpenModal(QMessageBox* box, std::function<void(QMessageBox&)> closed) {
  if (Answerer()) {
    Answerer()(*box);
    // With an answerer, `closed` runs before OpenModal returns and the box is gone afterwards:
    // callers must not touch it after the call.
    closed(*box);
    delete box;
    return;
  }
  box->setWindowModality(Qt::ApplicationModal);
  IgnoreKeysHeldBeforeOpening(box);
  QObject::connect(box, &QDialog::finished, box, [box, closed = std::move(closed)] {
    // Deletion waits for the event loop, so `closed` can still read the box and its buttons.
    box->deleteLater();
    closed(*box);
  });
  box->show();
}

}  // namespace zelvano::ui
