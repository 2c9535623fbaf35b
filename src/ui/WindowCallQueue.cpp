#include "ui/WindowCallQueue.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace zelvano {
namespace {
constexpr qint64 kFatiaMs = 10;              // the longest the window's thread spends on calls at a time
constexpr std::size_t kLinesPerSlice = 100;  // lines shown in one go
}  // namespace

WindowCallQueue::WindowCallQueue(QObject* parent, ShowLines showLines)
    : QObject(parent), showLines_(std::move(showLines)) {}

void WindowCallQueue::Post(std::function<void()> call, int replaces) {
  QMutexLocker trava(&trava_);
  if (replaces != 0 && !requests_.empty() && requests_.back().replaces == replaces) {
    requests_.back().call = std::move(call);
    return;
  }
  requests_.push_back({std::move(call), {}, replaces});
  Schedule();
}

void WindowCallQueue::PostLine(std::string line) {
  QMutexLocker trava(&trava_);
  if (!requests_.empty() && !requests_.back().call && requests_.back().lines.size() < kLinesPerSlice) {
    requests_.back().lines.push_back(std::move(line));
    return;
  }
  requests_.push_back({{}, {std::move(line)}, 0});
  Schedule();
}

void WindowCallQueue::RunAll() {
  while (RunOne()) {
  }
}

void WindowCallQueue::WaitUntilDone() {
  QMutexLocker trava(&trava_);
  while (!requests_.empty() || executando_) feito_.wait(&trava_);
}

void WindowCallQueue::Schedule() {
  if (marcado_) return;
  marcado_ = true;
  QMetaObject::invokeMethod(this, &WindowCallQueue::RunSlice, Qt::QueuedConnection);
}

void WindowCallQueue::RunSlice() {
  {
    QMutexLocker trava(&trava_);
    marcado_ = false;
  }
  QElapsedTimer fatia;
  fatia.start();
  while (fatia.elapsed() < kFatiaMs) {
    if (!RunOne()) return;
  }
  // The rest waits for the next turn, after the events that came in meanwhile.
  QMutexLocker trava(&trava_);
  if (!requests_.empty()) Schedule();
}

bool WindowCallQueue::RunOne() {
  Pedido request;
  {
    QMutexLocker trava(&trava_);
    if (requests_.empty()) return false;
    request = std::move(requests_.front());
    requests_.pop_front();
    executando_ = true;
  }
  if (request.call)
    request.call();
  else
    showLines_(request.lines);
  QMutexLocker trava(&trava_);
  executando_ = false;
  if (requests_.empty()) feito_.wakeAll();
  return true;
}

}  // namespace zelvano
