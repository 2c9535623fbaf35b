/*
 * Carries calls and log lines from any thread to the window's thread, in the order posted. Post
 * and PostLine append under the mutex and schedule a slice; RunSlice and RunAll both drain through
 * RunOne, which releases the mutex while a call runs, so that call may post more. The first
 * exception is held in failure_ and raised once, by RunAll or WaitUntilDone, whichever comes
 * first.
 */
#include "ui/WindowCallQueue.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <utility>

namespace zelvano::ui {
namespace {
constexpr qint64 kSliceMs = 10;              // the longest the window's thread spends on calls at a time
constexpr std::size_t kLinesPerSlice = 100;  // lines shown in one go
}  // namespace

WindowCallQueue::WindowCallQueue(QObject* parent, ShowLines showLines)
    : QObject(parent), showLines_(std::move(showLines)) {}

void WindowCallQueue::Post(std::function<void()> call, int replaces) {
  QMutexLocker lock(&mutex_);
  // Only the last request is compared, so a bar position never jumps ahead of a line posted
  // between two positions.
  if (replaces != 0 && !requests_.empty() && requests_.back().replaces == replaces) {
    requests_.back().call = std::move(call);
    return;
  }
  requests_.push_back({std::move(call), {}, replaces});
  Schedule();
}

void WindowCallQueue::PostLine(std::string line) {
  QMutexLocker lock(&mutex_);
  if (!requests_.empty() && !requests_.back().call && requests_.back().lines.size() < kLinesPerSlice) {
    requests_.back().lines.push_back(std::move(line));
    return;
  }
  requests_.push_back({{}, {std::move(line)}, 0});
  Schedule();
}

void WindowCallQueue::RunAll() {
  while (RunOne()) {
  }
  QMutexLocker lock(&mutex_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WindowCallQueue::WaitUntilDone() {
  QMutexLocker lock(&mutex_);
  while (!requests_.empty() || running_) drained_.wait(&mutex_);
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WindowCallQueue::Schedule() {
  // One pending slice is enough: it drains whatever has been queued by the time it runs.
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &WindowCallQueue::RunSlice, Qt::QueuedConnection);
}

void WindowCallQueue::RunSlice() {
  {
    QMutexLocker lock(&mutex_);
    scheduled_ = false;
  }
  QElapsedTimer slice;
  slice.start();
  while (slice.elapsed() < kSliceMs) {
    if (!RunOne()) return;
  }
  // The rest waits for the next turn, after the events that came in meanwhile.
  QMutexLocker lock(&mutex_);
  if (!requests_.empty()) Schedule();
}

bool WindowCallQueue::RunOne() {
  Request request;
  {
    QMutexLocker lock(&mutex_);
    if (requests_.empty()) return false;
    request = std::move(requests_.front());
    requests_.pop_front();
    // Set under the same lock as the pop; otherwise WaitUntilDone could see an empty queue while
    // the call is still running.
    running_ = true;
  }
  // A throwing call must neither leave the worker waiting nor cross the event loop.
  std::exception_ptr error;
  try {
    if (request.call)
      request.call();
    else
      showLines_(request.lines);
  } catch (...) {
    error = std::current_exception();
  }
  QMutexLocker lock(&mutex_);
  running_ = false;
  if (error && !failure_) failure_ = error;
  if (requests_.empty()) drained_.wakeAll();
  return true;
}

}  // namespace zelvano::ui
