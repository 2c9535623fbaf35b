#pragma once
// Boxes and widgets live on the window's thread; an operation running on a worker reaches them
// through this.

#include <functional>

namespace zelvano::ui {

// From a worker: runs `start` on the window's thread, from its own event loop, and waits until
// `start` or what it opened calls the `done` it is given (a box closed). No nested event loop
// runs on the window's thread. An exception of `start` goes on to the caller.
void AwaitOnWindowThread(const std::function<void(std::function<void()> done)>& start);

}  // namespace zelvano::ui
