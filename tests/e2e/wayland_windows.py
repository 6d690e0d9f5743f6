#!/usr/bin/python3
# The real tool in a Wayland compositor (sway, headless), natively or through XWayland: the
# main window floats by itself at its fixed size, and is clicked while Set order or a message
# box is open; the compositor brings it to the front and gives it the input, as it does for a
# click ("focus" over sway's IPC is what sway does on a click). The open window must come back
# to the front with the input. Buttons are pressed through AT-SPI, as assistive technology
# does.
# Run on a session bus of its own, with SWAYSOCK, WAYLAND_DISPLAY and, for XWayland, DISPLAY.
# Usage: wayland_windows.py QUOREL FILE PLATFORM SCREENSHOT   (PLATFORM: wayland or xcb)
import json
import os
import subprocess
import sys
import time

import pyatspi

QUOREL, FILE, PLATFORM, SCREENSHOT = sys.argv[1:5]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL (%s): %s" % (PLATFORM, message))


def wait_for(find, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None


def sway(*command):
    return subprocess.check_output(["swaymsg"] + list(command), text=True)


def views():
    """The windows on the screen, floating ones in their stacking order (the last on top)."""
    found = []

    def walk(node):
        if node.get("type") in ("con", "floating_con") and node.get("pid"):
            found.append(node)
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.loads(sway("-t", "get_tree")))
    return found


def view(title):
    return next((v for v in views() if v.get("name") == title), None)


def in_front_with_input(title):
    """True when the window of this title has the input and no floating window covers it."""
    shown = views()
    floating = [v for v in shown if v["type"] == "floating_con"]
    holder = next((v for v in shown if v.get("name") == title), None)
    return bool(holder and holder.get("focused") and floating and floating[-1] is holder)


def accessible_window(test):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and test(window):
                return window
    return None


def button(window, name):
    found = pyatspi.findDescendant(
        window, lambda n: n is not None and n.getRoleName() == "push button" and n.name == name)
    if found is None:
        raise RuntimeError("no button %r in %r" % (name, window.name))
    return found


def press(window, name):
    button(window, name).queryAction().doAction(0)


def click_main_window(main):
    sway("[con_id=%d]" % main["id"], "focus")


def expect_kept_in_front(title, main):
    if not wait_for(lambda: view(title), 10):
        fail("no window %r" % title)
        return
    click_main_window(main)
    time.sleep(0.5)
    if not wait_for(lambda: in_front_with_input(title), 10):
        fail("after a click on the main window, %r is not in front with the input: %s" % (
            title, [(v.get("name"), v.get("focused")) for v in views()]))


environment = dict(os.environ, QT_QPA_PLATFORM=PLATFORM, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
tool = subprocess.Popen([QUOREL, FILE], env=environment)
try:
    main = wait_for(lambda: view("Quorel"), 30)
    if not main:
        fail("no main window in the compositor")
        sys.exit(1)
    if PLATFORM == "wayland" and main.get("app_id") != "io.github.quorel.Quorel":
        fail("the app id is %r, not the desktop entry's" % main.get("app_id"))
    # A fixed size: the compositor floats the window at it, not tiled over the whole screen.
    main = wait_for(lambda: view("Quorel") if view("Quorel")["type"] == "floating_con" else None,
                    5)
    if not main:
        fail("the main window is tiled, not floating: %r" % view("Quorel")["type"])
        sys.exit(1)
    size = (main["window_rect"]["width"], main["window_rect"]["height"])
    if size != (670, 535):
        fail("the main window is %dx%d, not 670x535" % size)
    frame = wait_for(lambda: accessible_window(lambda w: w.name == "Quorel"), 30)
    if not frame:
        fail("no main window in the AT-SPI tree")
        sys.exit(1)

    press(frame, "Set order")
    expect_kept_in_front("Set order", main)
    subprocess.call(["grim", SCREENSHOT])
    order = wait_for(lambda: accessible_window(lambda w: w.name == "Set order"), 10)
    press(order, "OK")
    if not wait_for(lambda: view("Set order") is None, 10):
        fail("OK left the set-order window open")

    # Save without thumbnails says so in a message box with a blank title.
    press(frame, "Save")
    expect_kept_in_front(" ", main)
    box = wait_for(lambda: accessible_window(
        lambda w: w.name != "Quorel" and w.getRoleName() in ("alert", "dialog")), 10)
    if box:
        press(box, "OK")
    if not wait_for(lambda: view(" ") is None, 10):
        fail("OK left the message box open")

    press(frame, "Abandon")
    tool.wait(timeout=20)
    if tool.returncode != 0:
        fail("the tool ended with %r" % tool.returncode)
finally:
    if tool.poll() is None:
        tool.kill()
sys.exit(1 if failures else 0)
