#!/usr/bin/python3
# What a screen reader hears of a Process run in the real tool through AT-SPI: the events the
# tool sends from the click on Process until the run has ended, one line each, written to LOG.
# The run must be heard as it goes (a progress bar's value changing, each pass named) and its
# end told once, on the Process button. Run on a session bus of its own (dbus-run-session),
# under an X server with a window manager.
# Usage: process_events.py QUOREL FILE LOG
import glob
import os
import subprocess
import sys
import time

import pyatspi

from atspi_checks import check, failures, tool_window

QUOREL, FILE, LOG = sys.argv[1:4]
folder = os.path.dirname(os.path.abspath(FILE))
count = len(glob.glob(os.path.join(folder, "*.jpg")))
EVENTS = ["object:property-change:accessible-value",
          "object:property-change:accessible-name",
          "object:property-change:accessible-description",
          "object:state-changed:showing",
          "object:state-changed:busy",
          "focus:", "object:state-changed:focused"]
heard = []


def line_of(event):
    source = event.source
    try:
        role, name = source.getRoleName(), source.name
    except Exception:
        role, name = "?", "?"
    # Read as the listener hears of it, after the tool has gone on: what the object holds by
    # then, which a screen reader would say.
    value = ""
    if event.type == "object:property-change:accessible-value":
        try:
            value = "%g of %g" % (source.queryValue().currentValue,
                                  source.queryValue().maximumValue)
        except Exception:
            value = "?"
    elif not event.type.startswith("object:property-change:"):
        value = str(event.detail1)
    try:
        description = source.description
    except Exception:
        description = ""
    return "%s [%s] %r %s%s" % (event.type, role, name, value,
                                (" (%s)" % description) if description else "")


def listen(event):
    if started[0]:
        heard.append(line_of(event))


def run_is_over():
    thumbnails = glob.glob(os.path.join(folder, "1*.jpg"))
    return len(thumbnails) >= count and tool_window("Quorel") is not None


started = [False]
begun = [0.0]


def step():
    if not started[0]:
        window_id = subprocess.check_output(
            ["xdotool", "search", "--onlyvisible", "--name", "^Quorel$"]).split()[0]
        # Reduce to 640 x 480, then Process, as a mouse user would.
        subprocess.check_call(["xdotool", "mousemove", "--window", window_id, "85", "95",
                               "click", "1"])
        time.sleep(0.3)
        started[0] = True
        begun[0] = time.time()
        subprocess.check_call(["xdotool", "mousemove", "--window", window_id, "80", "195",
                               "click", "1"])
        return True
    # A second after the last thumbnail, every event of the run has been sent.
    if (run_is_over() and time.time() - begun[0] > 2) or time.time() - begun[0] > 120:
        time.sleep(1)
        pyatspi.Registry.stop()
        return False
    return True


environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
tool = subprocess.Popen([QUOREL, FILE], env=environment)
try:
    end = time.time() + 30
    while tool_window("Quorel") is None and time.time() < end:
        time.sleep(0.2)
    check(tool_window("Quorel") is not None, "no window 'Quorel' in the AT-SPI tree")
    time.sleep(1)
    for kind in EVENTS:
        pyatspi.Registry.registerEventListener(listen, kind)
    from gi.repository import GLib
    GLib.timeout_add(200, step)
    pyatspi.Registry.start()
finally:
    tool.kill()

with open(LOG, "w") as out:
    out.write("\n".join(heard) + "\n")
print("\n".join(heard))

values = [h for h in heard if h.startswith("object:property-change:accessible-value")]
check(any("[progress bar]" in v for v in values), "no progress bar's value changed")
check(any(("%d of %d" % (count, count)) in v for v in values),
      "the progress never came to %d of %d" % (count, count))
# The bar's description names the pass: it changes as the thumbnail pass follows the reduce
# pass (the listener reads it late, so only the changes are counted).
passes = [h for h in heard if h.startswith("object:property-change:accessible-description")
          and "[progress bar]" in h]
check(len(passes) >= 2, "the progress bar named %d passes" % len(passes))
ends = [h for h in heard if h.startswith("object:property-change:accessible-description")
        and "[push button] 'Process'" in h]
check(len(ends) == 1 and "Process done: %d reduced, %d thumbnailed" % (count, count) in ends[0],
      "the end of the run was told %d times: %r" % (len(ends), ends))
if failures:
    sys.exit(1)
print("1 passed, 0 failed")
