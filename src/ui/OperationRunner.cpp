#include "ui/OperationRunner.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>
#include <exception>
#include <memory>

#include "ui/HandlerGuard.h"

namespace zelvano {

OperationRunner::OperationRunner(QWidget* janela) : QObject(janela), janela_(janela) {}

void OperationRunner::RunOnWindow(const std::function<void()>& handler) { Run(handler); }

void OperationRunner::RunOnWorker(const std::function<void()>& handler) {
  Run([&] {
    std::exception_ptr erro;
    bool terminou = false;
    std::unique_ptr<QThread> trabalho(QThread::create([&] {
      try {
        handler();
      } catch (...) {
        erro = std::current_exception();
      }
      // Posted after every call the operation handed to the window, so those come first.
      QMetaObject::invokeMethod(
          this, [&terminou] { terminou = true; }, Qt::QueuedConnection);
    }));
    trabalho->start();
    // Not a QEventLoop: a request to quit the application must not end this wait early.
    while (!terminou) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    trabalho->wait();
    if (erro) std::rethrow_exception(erro);
  });
}

bool OperationRunner::AdiaFechamento() {
  if (ocupado_) fecharAoTerminar_ = true;
  return ocupado_;
}

void OperationRunner::Run(const std::function<void()>& handler) {
  if (ocupado_) return;
  ocupado_ = true;
  qApp->installEventFilter(this);
  RunGuarded(janela_, handler);
  qApp->removeEventFilter(this);
  ocupado_ = false;
  if (fecharAoTerminar_) QMetaObject::invokeMethod(janela_, &QWidget::close, Qt::QueuedConnection);
}

bool OperationRunner::eventFilter(QObject* alvo, QEvent* evento) {
  // The window drops what the operator types or clicks; boxes that the operation opens are
  // windows of their own and still take input.
  switch (evento->type()) {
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
      if (alvo->isWidgetType() && static_cast<QWidget*>(alvo)->window() == janela_) return true;
      break;
    default:
      break;
  }
  return QObject::eventFilter(alvo, evento);
}

}  // namespace zelvano
