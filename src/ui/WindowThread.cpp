#include "ui/WindowThread.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

namespace zelvano {

void OnWindowThread(const std::function<void()>& call) {
  if (QThread::currentThread() == qApp->thread()) {
    call();
    return;
  }
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        try {
          call();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}

}  // namespace zelvano
