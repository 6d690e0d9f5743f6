# Shared steps of the end-to-end tests: a real X server, the real binary, xdotool input.
# Sourced by the test scripts; QUOREL, SRC and BUILD are set by them.

fail() { echo "FAIL: $*"; exit 1; }

# Re-runs the calling script under its own X server unless one was given to it; SCREEN
# (width x height) sizes it, 1280x1024 unless set.
need_display() {
  if [ -z "$QUOREL_E2E_DISPLAY" ]; then
    command -v xvfb-run >/dev/null || fail "xvfb-run is missing (make test installs it)"
    export QUOREL_E2E_DISPLAY=1
    # Searching for a free display from a number of its own keeps test runs that start at
    # the same moment from picking the same one.
    exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 ${SCREEN:-1280x1024}x24" sh "$0" "$@"
  fi
  unset QT_QPA_PLATFORM
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  # The originals Process replaces go to this Trash, not to that of whoever runs the tests.
  export XDG_DATA_HOME="$(mktemp -d)"
  start_window_manager
}

# A real window manager decides activation and stacking, as on a desktop.
start_window_manager() {
  command -v openbox >/dev/null || fail "openbox is missing (make test installs it)"
  openbox --sm-disable >"$XDG_RUNTIME_DIR/openbox.log" 2>&1 &
  wm=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    # On a loaded machine the server may not take connections yet when openbox first tries:
    # it gives up at once, so it is started again.
    if ! kill -0 "$wm" 2>/dev/null; then
      openbox --sm-disable >"$XDG_RUNTIME_DIR/openbox.log" 2>&1 &
      wm=$!
    fi
    sleep 0.1
  done
  fail "the window manager did not start on $DISPLAY: $(cat "$XDG_RUNTIME_DIR/openbox.log")"
}

# Clicks at x, y of a window's client area.
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; }

# Counts the visible windows with exactly this title.
count_windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }

# Colour of the screen pixel at x, y of a window's client area, as "r,g,b".
pixel_at() {
  X=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
  Y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
  import -window root -crop "1x1+$((X + $2))+$((Y + $3))" \
    -format '%[fx:int(255*r+0.5)],%[fx:int(255*g+0.5)],%[fx:int(255*b+0.5)]' info:- 2>/dev/null
}

# Prints the id of the first visible window whose title matches the pattern, waiting up to 20 s.
wait_window() {
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}

# Waits up to 10 s for a file to appear; fails the test naming what was to write it.
wait_file() {
  for _ in $(seq 1 50); do
    [ -f "$1" ] && return 0
    sleep 0.2
  done
  fail "$2 wrote no $1"
}

# Waits up to 20 s for the process, a child of this shell, to end; sets EXIT_CODE.
wait_exit() {
  for _ in $(seq 1 100); do
    if ! kill -0 "$1" 2>/dev/null; then
      wait "$1"
      EXIT_CODE=$?
      return 0
    fi
    sleep 0.2
  done
  kill "$1" 2>/dev/null
  return 1
}

# Waits up to 30 s for Process to make N thumbnails ("1" files) in FOLDER; fails with the count
# it made and what the folder holds.
wait_thumbnails() {
  for _ in $(seq 1 150); do
    [ "$(ls "$1"/1* 2>/dev/null | wc -l)" = "$2" ] && return 0
    sleep 0.2
  done
  fail "Process made $(ls "$1"/1* 2>/dev/null | wc -l) thumbnails in $1, not $2: $(ls "$1")"
}

# Fails unless the main window's preview (150, 375, 200 x 150) shows WHAT, a portrait red across
# its top quarter, upright: red at the top, not at the lower left as when it lies on its side.
expect_preview_upright() {
  top=$(pixel_at "$1" 250 385)
  is_red "$top" || fail "the top of $2 is $top, not red: it is not upright"
  left=$(pixel_at "$1" 160 500)
  is_red "$left" && fail "the lower left of $2 is red: it lies on its side"
  return 0
}

# Windows the process shows now.
visible_windows() { xdotool search --onlyvisible --pid "$1" 2>/dev/null; }

# Prints the id of the process's message box (a visible window that is neither the main window
# nor the file chooser), waiting up to 10 s.
wait_message_box() {
  for _ in $(seq 1 50); do
    for w in $(visible_windows "$1"); do
      name=$(xdotool getwindowname "$w")
      [ "$name" != "Quorel" ] && [ "$name" != "Quorel File select" ] && { echo "$w"; return 0; }
    done
    sleep 0.2
  done
  return 1
}

# Fails unless the window's title, as the window manager reads it, is empty or blank.
expect_blank_title() {
  for property in WM_NAME _NET_WM_NAME; do
    title=$(xprop -id "$1" "$property" | sed -n 's/^[^=]*= "\(.*\)"$/\1/p')
    [ -z "$(echo "$title" | tr -d ' ')" ] || fail "$2 is titled \"$title\" ($property)"
  done
}

screenshot() {
  mkdir -p "$BUILD/screenshots"
  import -window root "$BUILD/screenshots/$1.png" || fail "screenshot $1"
}

# Makes a scratch folder the working folder; sets work. The tool started as $pid is ended and
# the folder removed when the test ends.
enter_scratch_folder() {
  work=$(mktemp -d)
  trap 'kill $pid 2>/dev/null; rm -rf "$work" "$XDG_DATA_HOME"' EXIT
  cd "$work" || fail "no scratch folder"
}

# A scratch album with the sample pictures and background library; prints its folder.
scratch_album() {
  dir=$(mktemp -d)
  cp -r "$SRC/samples/album" "$SRC/samples/Quorel" "$dir/"
  echo "$dir"
}

# Starts the tool on harbour.jpg of a scratch album, from the album's parent folder (the
# working folder, which holds the background library); sets work, pid and main, and ends
# the tool and removes the album when the test ends.
start_on_scratch_album() {
  work=$(scratch_album)
  trap 'kill $pid 2>/dev/null; rm -rf "$work" "$XDG_DATA_HOME"' EXIT
  cd "$work" || fail "no scratch album"
  "$QUOREL" album/harbour.jpg >"$work/out.txt" 2>&1 &
  pid=$!
  main=$(wait_window "^Quorel\$") || fail "no main window"
  sleep 1
}

# True when an "r,g,b" colour is plainly red (anti-aliased text may touch the pixel).
is_red() {
  echo "$1" | awk -F, '{ exit !($1 >= 200 && $2 <= 60 && $3 <= 60) }'
}

# Photographs the page in headless Chromium as $BUILD/screenshots/NAME.png, the window
# HEIGHT pixels high.
photograph_page() {
  timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --window-size=1000,"$3" --virtual-time-budget=5000 \
    --screenshot="$BUILD/screenshots/$2.png" "file://$1" \
    >"$work/chromium.txt" 2>&1 || { cat "$work/chromium.txt"; fail "chromium took no picture"; }
}

# Fails unless each named screenshot holds more than 100 colours: none came out empty.
expect_pictures() {
  for picture in "$@"; do
    colours=$(identify -format '%k' "$BUILD/screenshots/$picture.png") || fail "$picture unreadable"
    [ "$colours" -gt 100 ] || fail "$picture.png has only $colours colours: an empty picture"
  done
}

# After a moment to settle, fails unless the main window is the only visible window of the
# process PID.
expect_main_window_alone() {
  sleep 1.5
  for w in $(visible_windows "$1"); do
    [ "$w" = "$2" ] || fail "a window besides the main window: $(xdotool getwindowname "$w")"
  done
}
