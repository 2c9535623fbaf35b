#pragma once
// The window's policy while an operation runs: one at a time (a handler started meanwhile is
// refused), the window's input dropped, not queued, and a close request deferred until the end.
// The window keeps painting, moving and resizing meanwhile: what blocks (the client library, a
// file copy, libcurl, the pauses) runs on a worker thread while the window's thread handles
// its events.

#include <QObject>
#include <functional>

class QWidget;

namespace zelvano {

class OperationRunner : public QObject {
 public:
  explicit OperationRunner(QWidget* window);

  bool Busy() const { return busy_; }

  // Runs `handler` on the window's thread (what shows a dialog or touches the widgets). An
  // escaping exception is shown in the error box.
  void RunOnWindow(const std::function<void()>& handler);
  // Runs `handler` on a worker thread and returns when it has ended; its exception is shown in
  // the error box on the window's thread.
  void RunOnWorker(const std::function<void()>& handler);

  // For the window's close event: true when the close must wait; the window is closed right
  // after the operation ends.
  bool DeferClose();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run(const std::function<void()>& handler);

  QWidget* window_;
  bool busy_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace zelvano
