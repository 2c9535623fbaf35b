#pragma once
// Runs the client library's calls of one session on a thread of their own, so that the caller
// can go on watching the time (and the operator) while the server takes its time, and can leave
// behind a call the server never answers. A call left behind keeps only what it was given: the
// thread ends on its own should the call ever return.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace zelvano::firebird {

class CallThread {
 public:
  CallThread();
  // Waits for the thread unless a call was left behind.
  ~CallThread();
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  // Runs `call` on the thread and returns when it has. Meanwhile, about every second, calls
  // `waiting` with the time since the start; an exception from `waiting` leaves the call behind
  // and comes out of Run.
  void Run(std::function<void()> call,
           const std::function<void(std::chrono::steady_clock::duration)>& waiting);
  // A call was left behind: the session's handle may be in use on the thread still.
  bool LeftBehind() const { return leftBehind_; }
  // After a call was left behind: what the thread runs should that call ever return, before it
  // ends (the detach that lets the server end its side).
  void Then(std::function<void()> last);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> call;  // given and not yet taken
    bool busy = false;           // a call is given or running
    bool quit = false;
  };
  static void Serve(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
  bool leftBehind_ = false;
};

}  // namespace zelvano::firebird
