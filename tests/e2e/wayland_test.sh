#!/bin/sh
# The real binary in a Wayland compositor, sway running headless, natively and through
# XWayland (tests/e2e/wayland_windows.py): the app id is the desktop entry's, and Set order or
# a message box stays in front with the input when the main window is clicked. Screenshots:
# build/screenshots/wayland-set-order.png and xwayland-set-order.png. Skipped, saying why, only
# when sway cannot run on this machine.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
for tool in sway swaymsg grim Xwayland xhost dbus-run-session setpriv; do
  command -v $tool >/dev/null || fail "$tool is missing (make test installs it)"
done
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing (make test installs it)"
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  fail "Qt's Wayland plugin is missing (make test installs qt6-wayland)"

work=$(scratch_album)
runtime=$(mktemp -d)
trap 'kill $sway 2>/dev/null; rm -rf "$work" "$runtime"' EXIT
# sway refuses to run as root: as root, the compositor runs as nobody, a desktop user of its
# own, and the tool connects to it as root (its XWayland server is told to let root in).
as_user=""
if [ "$(id -u)" = 0 ]; then
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  chown nobody:nogroup "$runtime"
fi
chmod 700 "$runtime"
cat >"$runtime/sway.conf" <<CONF
output HEADLESS-1 resolution 1280x1024
xwayland force
exec echo "\$DISPLAY" >"$runtime/display"
CONF
chmod 644 "$runtime/sway.conf"
$as_user env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$runtime/sway.conf" \
  >"$runtime/sway.log" 2>&1 &
sway=$!
for _ in $(seq 1 100); do
  [ -s "$runtime/display" ] && ls "$runtime"/sway-ipc.*.sock >/dev/null 2>&1 && break
  kill -0 $sway 2>/dev/null || break
  sleep 0.1
done
if ! kill -0 $sway 2>/dev/null || [ ! -s "$runtime/display" ]; then
  echo "skipped: sway cannot run here:"
  tail -n 5 "$runtime/sway.log"
  exit 0
fi
export XDG_RUNTIME_DIR="$runtime"
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
WAYLAND_DISPLAY=$(cd "$runtime" && ls wayland-? | head -n 1)
export SWAYSOCK WAYLAND_DISPLAY
display=$(cat "$runtime/display")
if [ -n "$as_user" ]; then
  for _ in $(seq 1 50); do
    $as_user env DISPLAY="$display" xhost +si:localuser:root >/dev/null 2>&1 && break
    sleep 0.2
  done
fi

cd "$work" || fail "no scratch album"
mkdir -p "$BUILD/screenshots"
status=0
for platform in wayland xcb; do
  shot=$([ $platform = wayland ] && echo wayland || echo xwayland)-set-order.png
  DISPLAY=$([ $platform = xcb ] && echo "$display") dbus-run-session -- /usr/bin/python3 \
    "$SRC/tests/e2e/wayland_windows.py" "$QUOREL" "$work/album/harbour.jpg" $platform \
    "$BUILD/screenshots/$shot" 2>"$work/bus.txt" || { grep -v "fd limit" "$work/bus.txt" | tail -n 20; status=1; }
done
[ $status = 0 ] || { tail -n 20 "$runtime/sway.log"; fail "the windows in sway are not as expected"; }
echo "1 passed, 0 failed"
