#include "ui/OperationRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "ui/HandlerGuard.h"
#include "ui/MessageBoxes.h"

namespace zelvano::ui {

OperationRunner::OperationRunner(QWidget* window) : QObject(window), window_(window) {}

// The window defers its close while an operation runs, so a worker is still here only when the
// window is torn down without closing (a test's end): it must not outlive what it reports to.
OperationRunner::~OperationRunner() {
  if (worker_) worker_->wait();
}

void OperationRunner::RunOnWindow(const std::function<void()>& handler) {
  if (busy_) return;
  Begin();
  RunGuarded(window_, handler);
  End();
}

void OperationRunner::RunOnWorker(std::function<void()> work) {
  if (busy_) return;
  Begin();
  worker_.reset(QThread::create([this, work = std::move(work)] {
    std::exception_ptr error;
    try {
      work();
    } catch (...) {
      error = std::current_exception();
    }
    // Queued after every call the operation handed to the window, so those come first.
    QMetaObject::invokeMethod(
        this, [this, error] { WorkerEnded(error); }, Qt::QueuedConnection);
  }));
  worker_->start();
}

bool OperationRunner::DeferClose() {
  if (busy_) closeWhenDone_ = true;
  return busy_;
}

void OperationRunner::Begin() {
  busy_ = true;
  qApp->installEventFilter(this);
}

void OperationRunner::WorkerEnded(const std::exception_ptr& error) {
  worker_->wait();
  worker_.reset();
  if (!error) {
    End();
    return;
  }
  OpenErrorBox(window_, ErrorMessage(error), [this] { End(); });
}

void OperationRunner::End() {
  qApp->removeEventFilter(this);
  busy_ = false;
  emit Ended();
  if (closeWhenDone_) QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
}

bool OperationRunner::eventFilter(QObject* watched, QEvent* event) {
  // The window drops what the operator types or clicks; boxes that the operation opens are
  // windows of their own and still take input.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == window_) {
    emit CancelRequested();
    return true;
  }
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

}  // namespace zelvano::ui
