#!/usr/bin/python3
"""Reads Sorvane's windows as assistive technology does, over the accessibility bus, and clicks them with
the X server's pointer, as a user does.

  window.py wait TEXT [SECONDS]   waits until a shown element's name holds TEXT; prints those names
  window.py click NAME            clicks the shown button called NAME
  window.py press PATTERN [ROLE] [SECONDS] [NTH]   clicks the first (or NTH) shown element, of any role or
                                  of ROLE (as AT-SPI names it, e.g. "check box"), whose name matches
                                  PATTERN whole, once there are that many
  window.py menu PATTERN [ROLE] [SECONDS]    the same with the pointer's secondary button, which opens an
                                  element's context menu
  window.py dialog yes|no [SECONDS]   waits until a dialog (the window's alert) is shown, or is not
  window.py --window N COMMAND …  the same within the program's Nth shown window only, counted from 0
                                  in the order they were made
"""
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


only_window = None


def elements():
    """Every shown element of the program's windows, or of the one asked for, depth first."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != "Sorvane":
            continue
        stack = [application]
        if only_window is not None:
            windows = [node for node in (application.get_child_at_index(i)
                                         for i in range(application.get_child_count()))
                       if node is not None and node.get_state_set().contains(Atspi.StateType.SHOWING)]
            if only_window >= len(windows):
                continue
            stack = [windows[only_window]]
        while stack:
            node = stack.pop()
            try:
                if node is not application and not node.get_state_set().contains(Atspi.StateType.SHOWING):
                    continue
                yield node
                stack.extend(node.get_child_at_index(i) for i in reversed(range(node.get_child_count())))
            except GLib.Error:
                continue  # gone while it was read


def name_of(node):
    try:
        return node.get_name() or ""
    except GLib.Error:
        return ""


def shown():
    return "\n  ".join(f"{node.get_role_name()}: {name_of(node)}" for node in elements())


def click(node, button=1):
    """With the X server's pointer, at the element's centre."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", str(button)], check=True)


def main():
    global only_window
    if sys.argv[1] == "--window":
        only_window = int(sys.argv[2])
        del sys.argv[1:3]
    command = sys.argv[1]
    if command == "wait":
        text = sys.argv[2]
        deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 120)
        while time.monotonic() < deadline:
            found = [name_of(node) for node in elements() if text in name_of(node)]
            if found:
                print("\n".join(found))
                return
            time.sleep(0.5)
        sys.exit(f"window.py: nothing shown says {text!r}; shown:\n  {shown()}")
    if command == "click":
        buttons = [node for node in elements()
                   if node.get_role() == Atspi.Role.PUSH_BUTTON and name_of(node) == sys.argv[2]]
        if not buttons:
            sys.exit(f"window.py: no button {sys.argv[2]!r}; shown:\n  {shown()}")
        click(buttons[0])
        return
    if command in ("press", "menu"):
        pattern = re.compile(sys.argv[2])
        role = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
        deadline = time.monotonic() + float(sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else 60)
        nth = int(sys.argv[5]) if len(sys.argv) > 5 else 1
        while True:
            found = [node for node in elements()
                     if pattern.fullmatch(name_of(node)) and (role is None or node.get_role_name() == role)]
            if len(found) >= nth:
                click(found[nth - 1], 3 if command == "menu" else 1)
                return
            if time.monotonic() >= deadline:
                sys.exit(f"window.py: nothing shown matches {sys.argv[2]!r}; shown:\n  {shown()}")
            time.sleep(0.5)
    if command == "dialog":
        wanted = sys.argv[2] == "yes"
        deadline = time.monotonic() + float(sys.argv[3] if len(sys.argv) > 3 else 0)
        while True:
            dialogs = [node for node in elements() if node.get_role() == Atspi.Role.DIALOG]
            if bool(dialogs) == wanted:
                return
            if time.monotonic() >= deadline:
                sys.exit(f"window.py: {'a' if dialogs else 'no'} dialog is shown; shown:\n  {shown()}")
            time.sleep(0.5)
    sys.exit(f"window.py: unknown command {command}")


if __name__ == "__main__":
    main()
