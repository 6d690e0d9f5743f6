# Shared steps of the AT-SPI scripts: failures gathered as they are found, waiting for a node,
# and finding a window of the tool by its title. The scripts run by path, so this folder is on
# their sys.path.
import sys
import time

import pyatspi

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)


# Calls find until it gives something, for up to SECONDS; fails the script naming WHAT if it
# never does.
def wait_for(find, what, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    print("FAIL: " + what)
    sys.exit(1)


def tool_window(title):
    for app in pyatspi.Registry.getDesktop(0):
        if app is None:
            continue
        for window in app:
            if window is not None and window.name == title:
                return window
    return None
