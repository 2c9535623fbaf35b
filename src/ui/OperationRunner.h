#pragma once
// The window's policy while an operation runs: one at a time (a handler started meanwhile is
// refused), the window's input dropped, not queued, and a close request deferred until the end.
// The window keeps painting, moving and resizing meanwhile: what blocks (the client library, a
// file copy, libcurl, the pauses) runs on a worker thread while the window's thread goes on
// with its own event loop; nothing waits in a loop nested inside the button's click.

#include <QObject>
#include <QThread>
#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace zelvano::ui {

class OperationRunner : public QObject {
  Q_OBJECT

 public:
  explicit OperationRunner(QWidget* window);
  ~OperationRunner() override;

  bool Busy() const { return busy_; }

  // Runs `handler` on the window's thread and returns when it has ended (what shows a dialog
  // or touches the widgets). An escaping exception is shown in the error box.
  void RunOnWindow(const std::function<void()>& handler);
  // Starts `work` on a worker thread and returns at once. When it has ended, its exception is
  // shown in the error box, and Ended follows once that box is closed.
  void RunOnWorker(std::function<void()> work);

  // For the window's close event: true when the close must wait; the window is closed right
  // after the operation ends.
  bool DeferClose();

 signals:
  // An operation (with its error box, if any) has ended.
  void Ended();
  // The operator pressed Esc on the window while an operation ran.
  void CancelRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin();
  void WorkerEnded(const std::exception_ptr& error);
  void End();

  QWidget* window_;
  std::unique_ptr<QThread> worker_;
  bool busy_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace zelvano::ui
