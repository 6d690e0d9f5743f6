#!/usr/bin/python3
# What a screen reader finds in the real tool through AT-SPI: the role, name and description
# of every control of the main window and of the colour window, no node without a name but
# Qt's own scroll bars and viewports, the labels tied to fields, the values of fields and
# sliders. Run on a session bus of its own (dbus-run-session), under
# an X server; prints the main window's tree, writes it to TREE, and ends the tool through
# the Abandon button's action, as assistive technology would press it. With ROUND, a Tab round
# through the main window goes first: what a screen reader hears at each stop (the focus and
# selection events, with role, name and description) is written to ROUND.
# Usage: accessible_tree.py QUOREL FILE TREE [ROUND]
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi_checks import check, failures, tool_window, wait_for

QUOREL, FILE, TREE = sys.argv[1:4]
ROUND = sys.argv[4] if len(sys.argv) > 4 else None

# Main window: role, name, description, the controls in the order the tree gives them; a frame
# holds the controls that stand in it, so that a screen reader speaks its caption with them.
MAIN_WINDOW = [
    ("panel", "Captions", "", [
        ("push button", "Caption font", "Arial,sans-serif/10/"),
        ("push button", "Caption colour", "red 0, green 0, blue 0"),
    ]),
    ("panel", "Process", "", [
        ("push button", "Process", ""),
        ("check box", "Create thumbnails", ""),
        ("check box", "Rename", ""),
        ("radio button", "No adjust", ""),
        ("radio button", "Reduce to 640 x 480", ""),
        ("radio button", "Reduce to 800 x 600", ""),
        ("radio button", "Reduce to 1024 x 768", ""),
        ("text", "Rename prefix", ""),
    ]),
    ("panel", "Background", "", [
        ("image", "Background picture", ""),
        ("list", "Background pictures", ""),
        ("push button", "Background colour", "red 0, green 0, blue 0"),
    ]),
    ("panel", "Format", "", [
        ("radio button", "Horizontal", ""),
        ("radio button", "Vertical", ""),
    ]),
    ("panel", "Text", "", [
        ("push button", "Text font", "Arial,sans-serif/14/"),
        ("push button", "Text colour", "red 0, green 0, blue 0"),
    ]),
    ("panel", "Heading", "", [
        ("push button", "Heading font", "Arial,sans-serif/30/Bold  Italic"),
        ("push button", "Heading colour", "red 0, green 0, blue 0"),
    ]),
    ("push button", "Save", ""),
    ("push button", "Abandon", ""),
    ("push button", "Set order", ""),
    ("check box", "Allow Marvane label", ""),
    ("check box", "Numbered captions", ""),
    ("text", "Page text", ""),
    ("text", "Caption", ""),
    ("image", "Selected picture: *", ""),
    ("list", "Pictures", ""),
    ("text", "Web page", ""),
    ("text", "Frame title", ""),
    ("text", "Page heading", ""),
    ("label", "Folder", ""),
    ("label", "Web page", ""),
    ("label", "Frame title", ""),
    ("label", "Page heading", ""),
    ("label", "Album folder", "<album>"),
]
# Text a field holds, as the screen reader reads it out.
FIELD_TEXTS = {
    "Frame title": "Picture page",
    "Page heading": "My pictures!",
    "Rename prefix": "pic",
    "Web page": "harbour.jpg",
}
# Controls and the label that names them.
LABELLED_BY = {"Web page": "Web page", "Frame title": "Frame title",
               "Page heading": "Page heading"}

COLOUR_WINDOW = [
    ("slider", "Red", ""),
    ("slider", "Green", ""),
    ("slider", "Blue", ""),
    ("label", "Red value", "0"),
    ("label", "Green value", "0"),
    ("label", "Blue value", "0"),
    ("label", "R", ""),
    ("label", "G", ""),
    ("label", "B", ""),
    ("push button", "OK", ""),
    ("label", "New colour", "red 0, green 0, blue 0"),
]


def description(node):
    try:
        return node.description or ""
    except Exception:
        return ""


def controls(window):
    # The window's controls stand on the one panel the window holds them on.
    content = [child for child in window if child is not None]
    return [c for c in content[0]] if len(content) == 1 else content


def row(node):
    return (node.getRoleName(), node.name, description(node))


def tree_lines(node, depth=0):
    role, name, text = row(node)
    line = "  " * depth + "[%s] %r" % (role, name) + (" (%s)" % text if text else "")
    lines = [line]
    if role in ("list", "text"):  # list items and scroll bars left out
        return lines
    for child in node:
        if child is not None:
            lines += tree_lines(child, depth + 1)
    return lines


def compare(window, expected, album, nodes=None):
    nodes = controls(window) if nodes is None else nodes
    rows = [row(c) for c in nodes]
    for node, got, want in zip(nodes, rows, expected):
        inner = want[3] if len(want) > 3 else []
        want = (want[0], want[1], want[2].replace("<album>", album))
        # A name ending in "*" is the start of the name: what follows changes.
        if want[1].endswith("*") and got[1].startswith(want[1][:-1]):
            want = (want[0], got[1], want[2])
        check(got == want, "%s: %r where %r was expected" % (window.name, got, want))
        if got[0] == "panel" or inner:
            compare(window, inner, album, [c for c in node if c is not None])
    check(len(rows) == len(expected),
          "%s: %d controls, %d expected" % (window.name, len(rows), len(expected)))


def qt_scroll_part(node, parent, index):
    # Qt's own parts of a text area, unnamed in every Qt program: the viewport the text stands
    # in (its first child), the scroll bars and the panels that hold them.
    role = node.getRoleName()
    if role == "scroll bar":
        return True
    if role != "filler" or parent.getRoleName() != "text":
        return False
    kids = [c for c in node if c is not None]
    return (index == 0 and not kids) or \
        (len(kids) == 1 and kids[0].getRoleName() == "scroll bar")


def unnamed_nodes(window):
    # Every node below the window's content panel that a screen reader finds without a name,
    # by its path: a control nobody named, or drawing that stands in the tree as one.
    found = []

    def walk(node, path):
        for index, child in enumerate(node):
            if child is None:
                continue
            here = "%s/[%s]%s#%d" % (path, child.getRoleName(),
                                      " %r" % child.name if child.name else "", index)
            if not child.name and not qt_scroll_part(child, node, index):
                found.append(here)
            walk(child, here)

    for panel in window:
        if panel is not None:
            walk(panel, "[%s]" % panel.getRoleName())
    return found


def every_control(nodes):
    for node in nodes:
        yield node
        if node.getRoleName() == "panel":
            yield from every_control([c for c in node if c is not None])


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def colour_window():
    for app in pyatspi.Registry.getDesktop(0):
        for window in app or []:
            if window is not None and window.getRoleName() == "dialog" and \
                    window.name.endswith(" colour"):
                return window
    return None


heard = []


def hear(event):
    # What a screen reader speaks on: the focus coming to a control, or an item of it.
    if event.type.startswith("object:state-changed:focused") and not event.detail1:
        return
    try:
        node = event.source
        if event.type.startswith("object:active-descendant-changed"):
            node = event.any_data
        what = "[%s] %r" % (node.getRoleName(), node.name)
        if description(node):
            what += " (%s)" % description(node)
        # A frame around the control, which a screen reader speaks before it.
        parent = node.parent
        if parent is not None and parent.getRoleName() == "panel" and parent.name:
            what += " in [panel] %r" % parent.name
    except Exception:
        what = "(gone)"
    heard.append("%s: %s" % (event.type.split(":")[1], what))


def listen(seconds):
    end = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def click_item(node, index):
    box = node[index].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.check_call(["xdotool", "mousemove", str(box.x + box.width // 2),
                           str(box.y + box.height // 2), "click", "1"])


def tab_round():
    # Tab from the control that has the focus at start-up until the focus comes back to it; a
    # colour window that Tab opens is left with Escape, which passes the focus on.
    for kind in ("object:state-changed:focused", "object:active-descendant-changed",
                 "object:selection-changed", "window:activate"):
        pyatspi.Registry.registerEventListener(hear, kind)
    listen(1)
    heard.append("-- start")
    stops = []
    for _ in range(60):
        subprocess.check_call(["xdotool", "key", "Tab"])
        listen(0.4)
        if colour_window() is not None:
            heard.append("-- Escape")
            subprocess.check_call(["xdotool", "key", "Escape"])
            listen(0.6)
        focus = [h for h in heard if h.startswith("state-changed")]
        stops.append(focus[-1] if focus else "")
        if len(stops) > 2 and stops[-1] == stops[0]:
            break
        heard.append("-- Tab")
    pyatspi.Registry.deregisterEventListener(hear, "object:state-changed:focused")
    with open(ROUND, "w") as out:
        out.write("\n".join(heard) + "\n")
    return stops


environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
tool = subprocess.Popen([QUOREL, FILE], env=environment)
album = os.path.dirname(os.path.abspath(FILE)) + "/"
try:
    main = wait_for(lambda: tool_window("Quorel"), "no window 'Quorel' in the AT-SPI tree")
    # The folder label is filled once the album is open.
    wait_for(lambda: next((c for c in controls(main) if description(c) == album), None),
             "the folder label never shows the album folder")
    if ROUND:
        stops = tab_round()
        check(stops and stops[-1] == stops[0] and len(stops) > 20,
              "Tab went round %d stops without coming back" % len(stops))
    lines = tree_lines(main)
    print("\n".join(lines))
    with open(TREE, "w") as out:
        out.write("\n".join(lines) + "\n")

    check(main.getRoleName() == "frame", "the main window is a %s" % main.getRoleName())
    compare(main, MAIN_WINDOW, album)
    nameless = unnamed_nodes(main)
    check(not nameless, "Quorel: unnamed nodes %r" % nameless)
    by_name = {}
    for c in every_control(controls(main)):
        by_name.setdefault((c.getRoleName(), c.name), c)
    for name, text in FIELD_TEXTS.items():
        field = by_name.get(("text", name))
        check(field is not None and text_of(field) == text,
              "the %s field reads %r" % (name, field and text_of(field)))
    for name, label in LABELLED_BY.items():
        field = by_name[("text", name)]
        tied = [r.getTarget(i).name for r in field.getRelationSet()
                if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                for i in range(r.getNTargets())]
        check(label in tied, "the %s field is labelled by %r, not %r" % (name, tied, label))

    # The picture list's rows read each name whole, without the blanks that line the
    # captions up on the screen.
    pictures = by_name[("list", "Pictures")]
    rows = [pictures.getChildAtIndex(i).name for i in range(pictures.childCount)]
    names = sorted((n for n in os.listdir(album) if not n.startswith("1")), key=str.lower)
    check(rows == names, "the picture list reads %r, not %r" % (rows, names))

    # The colour window, opened with a click on the heading colour field (600, 50, 50 x 20).
    window_id = subprocess.check_output(
        ["xdotool", "search", "--onlyvisible", "--name", "^Quorel$"]).split()[0]
    subprocess.check_call(["xdotool", "mousemove", "--window", window_id, "625", "60",
                           "click", "1"])
    colour = wait_for(colour_window, "no colour window in the AT-SPI tree")
    time.sleep(0.5)
    print("\n".join(tree_lines(colour)))
    check(colour.name == "Set heading colour", "the colour window is named %r" % colour.name)
    check("heading colour, now red 0, green 0, blue 0" in description(colour),
          "the colour window is described as %r" % description(colour))
    compare(colour, COLOUR_WINDOW, album)
    nameless = unnamed_nodes(colour)
    check(not nameless, "%s: unnamed nodes %r" % (colour.name, nameless))
    for slider in controls(colour):
        if slider.getRoleName() == "slider":
            value = slider.queryValue()
            check((value.minimumValue, value.maximumValue, value.currentValue) == (0, 255, 0),
                  "the %s slider's value is %r of %r to %r" % (
                      slider.name, value.currentValue, value.minimumValue,
                      value.maximumValue))
    subprocess.check_call(["xdotool", "key", "Escape"])
    wait_for(lambda: None if colour_window() else True, "Escape left the colour window open")

    # A colour field is a button: its Press action opens the window for its colour.
    field = by_name.get(("push button", "Text colour"))
    check(field is not None, "the text colour field is no button")
    if field is not None:
        check(field.queryAction().getName(0) == "Press",
              "the text colour field's action is %r" % field.queryAction().getName(0))
        field.queryAction().doAction(0)
        colour = wait_for(colour_window, "Press on the text colour field opened no window")
        check(colour.name == "Set text colour", "Press opened %r" % colour.name)
        time.sleep(0.5)
        # OK writes the colour into the field, which tells assistive technology of its text.
        ok = next(c for c in controls(colour) if c.name == "OK")
        ok.queryAction().doAction(0)
        wait_for(lambda: None if colour_window() else True, "OK left the colour window open")
        time.sleep(0.5)
        check(tool.poll() is None, "the tool ended as OK wrote the colour")

    # Set order: after CUT and after PASTE, each pressed with Enter, a screen reader hears the
    # focus come to the list's row where the entry went, once.
    press = lambda node: node.queryAction().doAction(0)
    press(by_name[("push button", "Set order")])
    order = wait_for(lambda: tool_window("Set order"), "no set-order window in the AT-SPI tree")
    time.sleep(0.5)
    buttons = {c.name: c for c in controls(order) if c.getRoleName() == "push button"}
    order_list = next(c for c in controls(order) if c.getRoleName() == "list")
    names = [item.name for item in order_list]
    for kind in ("object:state-changed:focused", "object:active-descendant-changed"):
        pyatspi.Registry.registerEventListener(hear, kind)
    click_item(order_list, 1)
    listen(1)
    buttons["CUT"].queryComponent().grabFocus()
    listen(1.5)
    del heard[:]
    subprocess.check_call(["xdotool", "key", "Return"])
    listen(1)
    print("After CUT: " + "; ".join(heard))
    check([h for h in heard if "[list item]" in h] == ["state-changed: [list item] %r" % names[2]],
          "after CUT the screen reader heard %r, not the focus on %r once" % (heard, names[2]))
    click_item(order_list, 0)
    listen(1)
    buttons["PASTE"].queryComponent().grabFocus()
    listen(1.5)
    del heard[:]
    subprocess.check_call(["xdotool", "key", "Return"])
    listen(1)
    print("After PASTE: " + "; ".join(heard))
    check([h for h in heard if "[list item]" in h] == ["state-changed: [list item] %r" % names[1]],
          "after PASTE the screen reader heard %r, not the focus on %r once" % (heard, names[1]))
    press(buttons["OK"])
    wait_for(lambda: None if tool_window("Set order") else True, "OK left Set order open")

    # Abandon, pressed through its action as assistive technology does it, ends the tool.
    abandon = by_name[("push button", "Abandon")]
    action = abandon.queryAction()
    check(action.getName(0) == "Press", "Abandon's action is %r" % action.getName(0))
    action.doAction(0)
    tool.wait(timeout=20)
    check(tool.returncode == 0, "the tool ended with %r" % tool.returncode)
finally:
    if tool.poll() is None:
        tool.kill()

if failures:
    sys.exit(1)
print("1 passed, 0 failed")
