// The main window as the operations' console: log, progress bar, completion colouring, pauses
// and questions. The operations call it from their worker thread; the widgets change on the
// window's thread.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <algorithm>
#include <limits>

#include "ui/MessageBoxes.h"
#include "ui/TfrZelvano.h"
#include "ui/WindowThread.h"

namespace zelvano {
namespace {
constexpr int kPosicaoDaBarra = 1;  // successive positions of the bar: only the newest counts
}

void TfrZelvano::AppendLine(const std::string& line) {
  if (QThread::currentThread() != thread()) {
    FFila->PostLine(line);
    return;
  }
  FFila->RunAll();
  MostraLinhas({line});
}

void TfrZelvano::ClearLog() {
  NaJanela([this] {
    mmOperacao->clear();
    FLinhas = 0;
  });
}

void TfrZelvano::SetProgressMaximum(std::int64_t maximum) {
  {
    QMutexLocker trava(&FTravaProgresso);
    FProgresso.maximum = maximum;
  }
  NaJanela([this, maximum] {
    // The bar counts in int: larger totals (files past 2 GiB) are scaled down to fit.
    constexpr std::int64_t kLimite = std::numeric_limits<int>::max();
    const std::int64_t total = std::max<std::int64_t>(maximum, 0);
    FEscalaProgresso = total > kLimite ? total / kLimite + 1 : 1;
    ProgressBar1->setMaximum(static_cast<int>(total / FEscalaProgresso));
  });
}

void TfrZelvano::SetProgressPosition(std::int64_t position) {
  {
    QMutexLocker trava(&FTravaProgresso);
    FProgresso.position = position;
  }
  NaJanela(
      [this, position] {
        const std::int64_t escalada =
            std::clamp<std::int64_t>(position / FEscalaProgresso, 0, ProgressBar1->maximum());
        ProgressBar1->setValue(static_cast<int>(escalada));
      },
      kPosicaoDaBarra);
}

ProgressBarState TfrZelvano::ProgressState() const {
  QMutexLocker trava(&FTravaProgresso);
  return FProgresso;
}

bool TfrZelvano::Ask(const std::string& question) {
  bool sim = false;
  OnWindowThread([&] {
    FFila->RunAll();  // the question comes after the lines that lead to it
    sim = AskQuestion(this, QString::fromStdString(question));
  });
  return sim;
}

void TfrZelvano::MarkComplete(Operation operation) {
  NaJanela([this, operation] {
    QPushButton* alvo = ButtonOf(operation);
    QPalette paleta = alvo->palette();
    paleta.setColor(QPalette::ButtonText, QColor(0, 128, 0));
    alvo->setPalette(paleta);
  });
}

void TfrZelvano::Pause(int milliseconds) {
  const QDeadlineTimer prazo(std::max(milliseconds, 0));  // a negative time would mean forever
  if (QThread::currentThread() != thread()) {
    QThread::msleep(static_cast<unsigned long>(prazo.remainingTime()));
    return;
  }
  // A pause in a handler on the window's thread keeps the window's events going.
  while (!prazo.hasExpired()) {
    QCoreApplication::processEvents(FExecucao->Busy() ? QEventLoop::AllEvents
                                                      : QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(prazo.remainingTime(), 0, 20)));
  }
}

QPushButton* TfrZelvano::ButtonOf(Operation operation) const {
  switch (operation) {
    case Operation::Configuracao:
      return btnConfiguracao;
    case Operation::Backup:
      return btnBackup;
    case Operation::Instalar:
      return btnInstalar;
    case Operation::Restore:
      return btnRestore;
    case Operation::Verificar:
      return btnVerificar;
    case Operation::Atualizar:
      return btnAtualizar;
  }
  return btnConfiguracao;
}

void TfrZelvano::NaJanela(std::function<void()> chamada, int substitui) {
  if (QThread::currentThread() != thread()) {
    FFila->Post(std::move(chamada), substitui);
    return;
  }
  FFila->RunAll();
  chamada();
}

void TfrZelvano::MostraLinhas(const std::vector<std::string>& linhas) {
  // Inserted at the end through a cursor, in one edit: the cost does not grow with the log. An
  // empty first line leaves the document empty, so the line count, not the document, tells
  // where to start.
  QScrollBar* barra = mmOperacao->verticalScrollBar();
  const bool noFim = barra->value() == barra->maximum();
  QTextCursor fim(mmOperacao->document());
  fim.movePosition(QTextCursor::End);
  fim.beginEditBlock();
  for (const std::string& line : linhas) {
    if (FLinhas > 0 || !mmOperacao->document()->isEmpty()) fim.insertBlock();
    fim.insertText(QString::fromStdString(line));
    ++FLinhas;
  }
  fim.endEditBlock();
  if (noFim) barra->setValue(barra->maximum());
}

void TfrZelvano::MostraDecorrido() {
  // Tells the operator the program is at work through the server's silent phases.
  const qint64 segundos = FDecorrido.elapsed() / 1000;
  const QString tempo =
      segundos >= 3600
          ? QStringLiteral("%1:%2:%3")
                .arg(segundos / 3600)
                .arg(segundos / 60 % 60, 2, 10, QLatin1Char('0'))
                .arg(segundos % 60, 2, 10, QLatin1Char('0'))
          : QStringLiteral("%1:%2").arg(segundos / 60).arg(segundos % 60, 2, 10, QLatin1Char('0'));
  ProgressBar1->setFormat(QStringLiteral("%p% · %1").arg(tempo));
}

}  // namespace zelvano
