/*
 * Queues the callback on the application's event loop and blocks on a future that `done` or an
 * exception completes; called from that loop's own thread, it would wait forever.
 */
#include "ui/WindowThread.h"

#include <QCoreApplication>
#include <exception>
#include <future>
#include <memory>

namespace zelvano::ui {

void AwaitOnWindowThread(const std::function<void(std::function<void()> done)>& start) {
  auto finished = std::make_shared<std::promise<void>>();
  std::future<void> result = finished->get_future();
  QMetaObject::invokeMethod(
      qApp,
      [start, finished] {
        try {
          start([finished] { finished->set_value(); });
        } catch (...) {
          finished->set_exception(std::current_exception());
        }
      },
      Qt::QueuedConnection);
  result.get();
}

}  // namespace zelvano::ui
