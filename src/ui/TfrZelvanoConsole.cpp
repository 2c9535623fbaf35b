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
#include <future>
#include <limits>
#include <memory>
#include <stdexcept>

#include "operations/ByteAmount.h"
#include "ui/MessageBoxes.h"
#include "ui/TfrZelvano.h"

namespace zelvano::ui {
namespace {
constexpr int kBarPosition = 1;  // successive positions of the bar: only the newest counts
}

void TfrZelvano::AppendLine(const std::string& line) {
  if (QThread::currentThread() != thread()) {
    calls_->PostLine(line);
    return;
  }
  calls_->RunAll();
  ShowLines({line});
}

void TfrZelvano::ClearLog() {
  OnWindow([this] {
    mmOperacao->clear();
    lineCount_ = 0;
  });
}

void TfrZelvano::SetProgressMaximum(std::int64_t maximum) {
  {
    QMutexLocker lock(&progressMutex_);
    progress_.maximum = maximum;
  }
  OnWindow([this, maximum] {
    // The bar counts in int: larger totals (files past 2 GiB) are scaled down to fit.
    constexpr std::int64_t kLargest = std::numeric_limits<int>::max();
    const std::int64_t total = std::max<std::int64_t>(maximum, 0);
    progressScale_ = total > kLargest ? total / kLargest + 1 : 1;
    // Without a size the bar tells the bytes received and the rate instead of a percentage.
    sizeUnknown_ = total == 0;
    receivingSince_.invalidate();
    ProgressBar1->setMaximum(sizeUnknown_ ? 1 : static_cast<int>(total / progressScale_));
    ShowElapsed();
  });
}

void TfrZelvano::SetProgressPosition(std::int64_t position) {
  {
    QMutexLocker lock(&progressMutex_);
    progress_.position = position;
  }
  OnWindow(
      [this, position] {
        if (sizeUnknown_) {
          received_ = position;
          if (position > 0 && !receivingSince_.isValid()) receivingSince_.start();
          ProgressBar1->setValue(0);
          ShowElapsed();
          return;
        }
        const std::int64_t scaled =
            std::clamp<std::int64_t>(position / progressScale_, 0, ProgressBar1->maximum());
        ProgressBar1->setValue(static_cast<int>(scaled));
      },
      kBarPosition);
}

operations::ProgressBarState TfrZelvano::ProgressState() const {
  QMutexLocker lock(&progressMutex_);
  return progress_;
}

bool TfrZelvano::Ask(const std::string& question) {
  // The window's thread never waits for an answer: only a running operation asks.
  if (QThread::currentThread() == thread()) throw std::logic_error("pergunta feita fora de uma operação");
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = answer->get_future();
  // Queued after the lines that lead to it; the box opens from the window's own event loop.
  calls_->Post([this, answer, text = QString::fromStdString(question)] {
    try {
      OpenQuestion(this, text, [answer](bool yes) { answer->set_value(yes); });
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  });
  return answered.get();
}

void TfrZelvano::MarkComplete(operations::Operation operation) {
  OnWindow([this, operation] {
    // An operation run to its end is all done, whatever its last step left on the bar.
    if (operation != operations::Operation::Configuracao && !sizeUnknown_) {
      if (ProgressBar1->maximum() == 0) ProgressBar1->setMaximum(1);
      ProgressBar1->setValue(ProgressBar1->maximum());
    }
    QPushButton* button = ButtonOf(operation);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, QColor(0, 128, 0));
    button->setPalette(palette);
  });
}

void TfrZelvano::Pause(int milliseconds) {
  const QDeadlineTimer deadline(std::max(milliseconds, 0));  // a negative time would mean forever
  if (QThread::currentThread() != thread()) {
    QThread::msleep(static_cast<unsigned long>(deadline.remainingTime()));
    return;
  }
  // A pause in a handler on the window's thread keeps the window's events going.
  while (!deadline.hasExpired()) {
    QCoreApplication::processEvents(runner_->Busy() ? QEventLoop::AllEvents
                                                    : QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 0, 20)));
  }
}

QPushButton* TfrZelvano::ButtonOf(operations::Operation operation) const {
  switch (operation) {
    case operations::Operation::Configuracao:
      return btnConfiguracao;
    case operations::Operation::Backup:
      return btnBackup;
    case operations::Operation::Instalar:
      return btnInstalar;
    case operations::Operation::Restore:
      return btnRestore;
    case operations::Operation::Verificar:
      return btnVerificar;
    case operations::Operation::Atualizar:
      return btnAtualizar;
  }
  return btnConfiguracao;
}

void TfrZelvano::OnWindow(std::function<void()> call, int replaces) {
  if (QThread::currentThread() != thread()) {
    calls_->Post(std::move(call), replaces);
    return;
  }
  calls_->RunAll();
  call();
}

void TfrZelvano::ShowLines(const std::vector<std::string>& lines) {
  // Inserted at the end through a cursor, in one edit: the cost does not grow with the log. An
  // empty first line leaves the document empty, so the line count, not the document, tells
  // where to start.
  QScrollBar* scrollBar = mmOperacao->verticalScrollBar();
  const bool atEnd = scrollBar->value() == scrollBar->maximum();
  QTextCursor end(mmOperacao->document());
  end.movePosition(QTextCursor::End);
  end.beginEditBlock();
  for (const std::string& line : lines) {
    if (lineCount_ > 0 || !mmOperacao->document()->isEmpty()) end.insertBlock();
    end.insertText(QString::fromStdString(line));
    ++lineCount_;
  }
  end.endEditBlock();
  if (atEnd) scrollBar->setValue(scrollBar->maximum());
}

void TfrZelvano::ShowElapsed() {
  // Tells the operator the program is at work through the server's silent phases.
  const qint64 seconds = elapsed_.elapsed() / 1000;
  const QString time =
      seconds >= 3600 ? QStringLiteral("%1:%2:%3")
                            .arg(seconds / 3600)
                            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                      : QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  QString done = QStringLiteral("%p%");
  if (sizeUnknown_) {
    done = QString::fromStdString(
        operations::ByteAmount(static_cast<double>(std::max<std::int64_t>(received_, 0))) + " recebidos");
    const qint64 receiving = receivingSince_.isValid() ? receivingSince_.elapsed() : 0;
    // Under a second the rate says little.
    if (receiving >= 1000)
      done += QString::fromStdString(" · " + operations::ByteAmount(received_ * 1000.0 / receiving) + "/s");
  }
  ProgressBar1->setFormat(done + QStringLiteral(" · ") + time);
}

}  // namespace zelvano::ui
