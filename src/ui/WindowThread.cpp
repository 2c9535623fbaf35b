#include "ui/WindowThread.h"

#include <QCoreApplication>
#include <QThread>
#include <exception>

namespace zelvano {

void OnWindowThread(const std::function<void()>& chamada) {
  if (QThread::currentThread() == qApp->thread()) {
    chamada();
    return;
  }
  std::exception_ptr erro;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        try {
          chamada();
        } catch (...) {
          erro = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (erro) std::rethrow_exception(erro);
}

}  // namespace zelvano
