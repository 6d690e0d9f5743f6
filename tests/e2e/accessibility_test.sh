#!/bin/sh
# The real binary as a screen reader sees it through AT-SPI, on a session bus of its own under
# X: the roles, names and values of every control (tests/e2e/accessible_tree.py), and what it
# hears on a Tab round through the main window. The main window's tree is left in
# build/accessible-tree.txt, the Tab round in build/tab-round.txt.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"
command -v dbus-run-session >/dev/null || fail "dbus-run-session is missing (make test installs it)"
# Debian's own Python, which python3-pyatspi is installed for.
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing (make test installs it)"

work=$(scratch_album)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no scratch album"
dbus-run-session -- /usr/bin/python3 -B "$SRC/tests/e2e/accessible_tree.py" "$QUOREL" \
  "$work/album/harbour.jpg" "$BUILD/accessible-tree.txt" "$BUILD/tab-round.txt" \
  2>"$work/bus.txt" ||
  { grep -v "fd limit" "$work/bus.txt" | tail -20; fail "the accessible tree is not as expected"; }
