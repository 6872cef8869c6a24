#!/usr/bin/python3
"""Reads Sorvane's windows as assistive technology does, over the accessibility bus, and clicks them with
the X server's pointer, as a user does.

  window.py wait TEXT [SECONDS]   waits until a shown element's name holds TEXT; prints those names
  window.py click NAME            clicks the shown button called NAME
  window.py press PATTERN [ROLE] [SECONDS]   clicks the first shown element, of any role or of ROLE (as
                                  AT-SPI names it, e.g. "check box"), whose name matches PATTERN whole,
                                  once one is shown
  window.py dialog yes|no [SECONDS]   waits until a dialog (the window's alert) is shown, or is not
"""
import re
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def elements():
    """Every shown element of the program's windows, depth first."""
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is None or application.get_name() != "Sorvane":
            continue
        stack = [application]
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


def click(node):
    """With the X server's pointer, at the element's centre."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)


def main():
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
    if command == "press":
        pattern = re.compile(sys.argv[2])
        role = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else None
        deadline = time.monotonic() + float(sys.argv[4] if len(sys.argv) > 4 else 60)
        while True:
            found = [node for node in elements()
                     if pattern.fullmatch(name_of(node)) and (role is None or node.get_role_name() == role)]
            if found:
                click(found[0])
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
