#pragma once
// The desktop: a graphical session, and opening a file there. Part of the platform layer, whose
// rules Files.h states.

#include <cstdint>
#include <string>

namespace zelvano::platform {

// Opens a file with the desktop's "open" action. False when it could not be started (a refused
// elevation, a start that the system or an antivirus blocked), with the system's reason in `error`.
bool OpenWithDesktop(const std::string& path, std::string& error);
// The main window's native handle, the owner of what OpenWithDesktop opens (an installer, the
// elevation prompt), so that it comes up in front even when the operator looked elsewhere.
void SetDesktopOwnerWindow(std::uintptr_t nativeHandle);

// Whether a graphical session can be reached: on X11/Wayland systems DISPLAY, WAYLAND_DISPLAY
// or an explicit QT_QPA_PLATFORM; always true where the desktop is part of the system.
bool HasGraphicalDisplay();

}  // namespace zelvano::platform
