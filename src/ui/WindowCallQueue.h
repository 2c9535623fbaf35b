#pragma once
// What an operation on a worker thread asks of the window (lines, the bar, a caption), kept in
// order until the window's thread carries it out. The worker does not wait for the window;
// the window's thread takes the calls in slices, so a burst of lines never stalls its events.

#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <deque>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace zelvano::ui {

class WindowCallQueue : public QObject {
 public:
  using ShowLines = std::function<void(const std::vector<std::string>&)>;
  // `showLines` puts lines at the end of the log, on the window's thread.
  WindowCallQueue(QObject* parent, ShowLines showLines);

  // From any thread: `call` runs on the window's thread after everything posted before it.
  // A call with a non-zero `replaces` replaces the last one posted when that carries the same
  // value (only the bar's newest position counts).
  void Post(std::function<void()> call, int replaces = 0);
  // From any thread: a line for the log. Lines posted one after another are shown together.
  void PostLine(std::string line);
  // On the window's thread: carries out everything posted so far, then raises the first call
  // that threw, if any.
  void RunAll();
  // From a worker: waits until the window's thread has carried out everything posted so far.
  // A call that threw meanwhile is raised here (the first one); the calls after it still ran.
  void WaitUntilDone();

 private:
  struct Request {
    std::function<void()> call;  // empty for lines
    std::vector<std::string> lines;
    int replaces = 0;
  };
  void Schedule();  // with mutex_ held
  void RunSlice();
  bool RunOne();

  ShowLines showLines_;
  QMutex mutex_;
  QWaitCondition drained_;
  std::deque<Request> requests_;
  std::exception_ptr failure_;  // the first call that threw, until a worker learns of it
  bool scheduled_ = false;      // a slice is posted to the window's thread
  bool running_ = false;        // a call is being carried out
};

}  // namespace zelvano::ui
