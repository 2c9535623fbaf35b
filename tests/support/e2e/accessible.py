#!/usr/bin/python3
# What the desktop's accessibility interface (AT-SPI) tells of one process's window: the texts it
# shows and its buttons with their places on the screen, one per line:
#   text<TAB><text>            (the lines of a text joined with "\n")
#   button<TAB><name><TAB><x> <y> <width> <height>
# Usage: accessible.py PID TITLE (case is ignored); exit status 1 when no such window is showing.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node, depth=0):
    if node is None or depth > 20:
        return
    role = node.get_role()
    if role == Atspi.Role.PUSH_BUTTON:
        extents = node.get_extents(Atspi.CoordType.SCREEN)
        print(f"button\t{node.get_name()}\t{extents.x} {extents.y} {extents.width} {extents.height}")
    elif role in (Atspi.Role.LABEL, Atspi.Role.TEXT, Atspi.Role.STATIC):
        text = node.get_name()
        if not text and node.get_text_iface() is not None:
            text = node.get_text(0, -1)
        if text:
            print("text\t" + text.replace("\n", "\\n"))
    for index in range(node.get_child_count()):
        walk(node.get_child_at_index(index), depth + 1)


def main():
    pid, title = int(sys.argv[1]), sys.argv[2].lower()
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_process_id() != pid:
            continue
        for window_index in range(application.get_child_count()):
            window = application.get_child_at_index(window_index)
            showing = window.get_state_set().contains(Atspi.StateType.SHOWING)
            if showing and (window.get_name() or "").lower() == title:
                walk(window)
                return 0
    return 1


sys.exit(main())
