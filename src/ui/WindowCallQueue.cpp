#include "ui/WindowCallQueue.h"

#include <QElapsedTimer>
#include <QMutexLocker>

namespace zelvano {
namespace {
constexpr qint64 kFatiaMs = 10;             // the longest the window's thread spends on calls at a time
constexpr std::size_t kLinhasPorVez = 100;  // lines shown in one go
}  // namespace

WindowCallQueue::WindowCallQueue(QObject* pai, ShowLines mostraLinhas)
    : QObject(pai), mostraLinhas_(std::move(mostraLinhas)) {}

void WindowCallQueue::Post(std::function<void()> chamada, int substitui) {
  QMutexLocker trava(&trava_);
  if (substitui != 0 && !pedidos_.empty() && pedidos_.back().substitui == substitui) {
    pedidos_.back().chamada = std::move(chamada);
    return;
  }
  pedidos_.push_back({std::move(chamada), {}, substitui});
  Schedule();
}

void WindowCallQueue::PostLine(std::string linha) {
  QMutexLocker trava(&trava_);
  if (!pedidos_.empty() && !pedidos_.back().chamada && pedidos_.back().linhas.size() < kLinhasPorVez) {
    pedidos_.back().linhas.push_back(std::move(linha));
    return;
  }
  pedidos_.push_back({{}, {std::move(linha)}, 0});
  Schedule();
}

void WindowCallQueue::RunAll() {
  while (RunOne()) {
  }
}

void WindowCallQueue::WaitUntilDone() {
  QMutexLocker trava(&trava_);
  while (!pedidos_.empty() || executando_) feito_.wait(&trava_);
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
  if (!pedidos_.empty()) Schedule();
}

bool WindowCallQueue::RunOne() {
  Pedido pedido;
  {
    QMutexLocker trava(&trava_);
    if (pedidos_.empty()) return false;
    pedido = std::move(pedidos_.front());
    pedidos_.pop_front();
    executando_ = true;
  }
  if (pedido.chamada)
    pedido.chamada();
  else
    mostraLinhas_(pedido.linhas);
  QMutexLocker trava(&trava_);
  executando_ = false;
  if (pedidos_.empty()) feito_.wakeAll();
  return true;
}

}  // namespace zelvano
