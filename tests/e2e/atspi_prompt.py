#!/usr/bin/python3
"""Corvane's windows as a screen reader reads them, over AT-SPI.

Usage: atspi_prompt.py <pid of Corvane>          the prompt: finds the list of profiles, prints
           "item: <name> [<role>]" per row and "selected: <name>" for the selected one, then
           presses Down and prints "focused: <name>" for the item that takes the focus;
       atspi_prompt.py <pid of Corvane> --alert  the alert: prints "alert: <role>", then
           "text: <text>" for each of its texts and "button: <name>" for each button.
Exits 1 when something is missing.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

pid = int(sys.argv[1])
alert_mode = sys.argv[2:] == ["--alert"]


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def find(node, predicate, depth=0):
    if node is None or depth > 40:
        return None
    if predicate(node):
        return node
    for child in node:
        found = find(child, predicate, depth + 1)
        if found is not None:
            return found
    return None


app = None
for _ in range(100):
    app = find_app()
    if app is not None:
        break
    time.sleep(0.1)
if app is None:
    print("no application of that pid on the accessibility bus")
    sys.exit(1)

def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


if alert_mode:
    alert = None
    for _ in range(100):
        alert = find(app, lambda n: n.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)
                     and n.getState().contains(pyatspi.STATE_SHOWING))
        if alert is not None:
            break
        time.sleep(0.1)
    if alert is None:
        print("no alert")
        sys.exit(1)
    print(f"alert: {alert.getRoleName()}")
    for node in walk(alert):
        if node.getRole() == pyatspi.ROLE_LABEL and node.name:
            print(f"text: {node.name}")
        elif node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            print(f"button: {node.name}")
    sys.exit(0)

profiles = None
for _ in range(100):
    profiles = find(app, lambda n: n.getRole() == pyatspi.ROLE_LIST and n.name == "Profiles")
    if profiles is not None and profiles.childCount > 0:
        break
    time.sleep(0.1)
if profiles is None:
    print("no list named Profiles")
    sys.exit(1)

for item in profiles:
    print(f"item: {item.name} [{item.getRoleName()}]")
    if item.getState().contains(pyatspi.STATE_SELECTED):
        print(f"selected: {item.name}")
sys.stdout.flush()

focused = []


def on_focus(event):
    if event.detail1 == 1 and event.source is not None and event.source.getRole() == pyatspi.ROLE_LIST_ITEM:
        focused.append(event.source.name)
        pyatspi.Registry.stop()


def press_down():
    subprocess.run(["xdotool", "key", "Down"], check=False)
    return False


def give_up():
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
GLib.timeout_add(300, press_down)
GLib.timeout_add(10000, give_up)
pyatspi.Registry.start()
if not focused:
    print("no item took the focus after Down")
    sys.exit(1)
print(f"focused: {focused[-1]}")
