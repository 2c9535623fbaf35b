#pragma once
// Boxes and widgets live on the window's thread; an operation running on a worker reaches them
// through this.

#include <functional>

namespace zelvano {

// Runs `call` on the window's thread and waits for it (at once when called there); its
// exception goes on to the caller.
void OnWindowThread(const std::function<void()>& call);

}  // namespace zelvano
