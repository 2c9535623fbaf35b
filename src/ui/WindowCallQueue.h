#pragma once
// What an operation on a worker thread asks of the window (a line, the bar, a caption), kept in
// order until the window's thread carries it out. The worker does not wait for the window;
// the window's thread takes the calls in slices, so a burst of lines never stalls its events.

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <deque>
#include <functional>

namespace zelvano {

class WindowCallQueue : public QObject {
 public:
  explicit WindowCallQueue(QObject* pai);

  // From any thread: `chamada` runs on the window's thread after every call posted before it.
  // A call with a non-zero `substitui` replaces the last one posted when that carries the same
  // value (only the bar's newest position counts).
  void Post(std::function<void()> chamada, int substitui = 0);
  // On the window's thread: carries out every call posted so far.
  void RunAll();
  // From a worker: waits until the window's thread has carried out every call posted so far.
  void WaitUntilDone();

 private:
  void RunSlice();
  bool RunOne();

  struct Pedido {
    std::function<void()> chamada;
    int substitui;
  };
  QMutex trava_;
  QWaitCondition feito_;
  std::deque<Pedido> pedidos_;
  bool marcado_ = false;     // a slice is posted to the window's thread
  bool executando_ = false;  // a call is being carried out
};

}  // namespace zelvano
