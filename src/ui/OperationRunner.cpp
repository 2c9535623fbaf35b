#include "ui/OperationRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <exception>
#include <memory>

#include "ui/HandlerGuard.h"

namespace zelvano {

OperationRunner::OperationRunner(QWidget* window) : QObject(window), window_(window) {}

void OperationRunner::RunOnWindow(const std::function<void()>& handler) { Run(handler); }

void OperationRunner::RunOnWorker(const std::function<void()>& handler) {
  Run([&] {
    std::exception_ptr error;
    bool terminou = false;
    std::unique_ptr<QThread> trabalho(QThread::create([&] {
      try {
        handler();
      } catch (...) {
        error = std::current_exception();
      }
      // Posted after every call the operation handed to the window, so those come first.
      QMetaObject::invokeMethod(
          this, [&terminou] { terminou = true; }, Qt::QueuedConnection);
    }));
    trabalho->start();
    // Not a QEventLoop: a request to quit the application must not end this wait early.
    while (!terminou) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    trabalho->wait();
    if (error) std::rethrow_exception(error);
  });
}

bool OperationRunner::DeferClose() {
  if (busy_) closeWhenDone_ = true;
  return busy_;
}

void OperationRunner::Run(const std::function<void()>& handler) {
  if (busy_) return;
  busy_ = true;
  qApp->installEventFilter(this);
  RunGuarded(window_, handler);
  qApp->removeEventFilter(this);
  busy_ = false;
  if (closeWhenDone_) QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
}

bool OperationRunner::eventFilter(QObject* watched, QEvent* event) {
  // The window drops what the operator types or clicks; boxes that the operation opens are
  // windows of their own and still take input.
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      if (watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) return true;
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace zelvano
