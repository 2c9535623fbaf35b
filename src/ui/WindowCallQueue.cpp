#include "ui/WindowCallQueue.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace zelvano {
namespace {
constexpr qint64 kFatiaMs = 10;  // the longest the window's thread spends on calls at a time
}

WindowCallQueue::WindowCallQueue(QObject* pai) : QObject(pai) {}

void WindowCallQueue::Post(std::function<void()> chamada, int substitui) {
  QMutexLocker trava(&trava_);
  if (substitui != 0 && !pedidos_.empty() && pedidos_.back().substitui == substitui) {
    pedidos_.back().chamada = std::move(chamada);
    return;
  }
  pedidos_.push_back({std::move(chamada), substitui});
  if (marcado_) return;
  marcado_ = true;
  QMetaObject::invokeMethod(this, &WindowCallQueue::RunSlice, Qt::QueuedConnection);
}

void WindowCallQueue::RunAll() {
  while (RunOne()) {
  }
}

void WindowCallQueue::WaitUntilDone() {
  QMutexLocker trava(&trava_);
  while (!pedidos_.empty() || executando_) feito_.wait(&trava_);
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
  if (pedidos_.empty() || marcado_) return;
  marcado_ = true;
  QMetaObject::invokeMethod(this, &WindowCallQueue::RunSlice, Qt::QueuedConnection);
}

bool WindowCallQueue::RunOne() {
  std::function<void()> chamada;
  {
    QMutexLocker trava(&trava_);
    if (pedidos_.empty()) return false;
    chamada = std::move(pedidos_.front().chamada);
    pedidos_.pop_front();
    executando_ = true;
  }
  chamada();
  QMutexLocker trava(&trava_);
  executando_ = false;
  if (pedidos_.empty()) feito_.wakeAll();
  return true;
}

}  // namespace zelvano
