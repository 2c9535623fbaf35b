/*
 * Hands calls one at a time to a worker thread through a mutex-guarded State. Run posts a call and
 * waits for busy to clear, while Serve takes it, runs it unlocked and signals back. Both sides
 * share ownership of State, so a detached worker can outlive the CallThread.
 */
#include "firebird/CallThread.h"

#include <utility>

namespace zelvano::firebird {

CallThread::CallThread() : state_(std::make_shared<State>()), thread_([state = state_] { Serve(state); }) {}

CallThread::~CallThread() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->quit = true;
  }
  state_->changed.notify_all();
  if (leftBehind_) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

void CallThread::Then(std::function<void()> last) {
  const std::lock_guard lock(state_->mutex);
  state_->call = std::move(last);
}

void CallThread::Serve(const std::shared_ptr<State>& state) {
  for (;;) {
    std::function<void()> call;
    {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->call || state->quit; });
      // A pending call wins over quit, so what Then stored still runs after the destructor.
      if (!state->call) return;
      call = std::move(state->call);
      state->call = nullptr;
    }
    call();
    {
      const std::lock_guard lock(state->mutex);
      state->busy = false;
    }
    state->changed.notify_all();
  }
}

void CallThread::Run(std::function<void()> call,
                     const std::function<void(std::chrono::steady_clock::duration)>& waiting) {
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(state_->mutex);
  state_->call = std::move(call);
  state_->busy = true;
  state_->changed.notify_all();
  while (!state_->changed.wait_for(lock, std::chrono::seconds(1), [&] { return !state_->busy; })) {
    // Unlocked so the worker can finish and clear busy while `waiting` runs.
    lock.unlock();
    try {
      waiting(std::chrono::steady_clock::now() - start);
    } catch (...) {
      // Makes the destructor detach, since joining could block forever.
      leftBehind_ = true;
      throw;
    }
    lock.lock();
  }
}

}  // namespace zelvano::firebird
