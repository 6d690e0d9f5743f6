#!/bin/sh
# The real binary under a desktop theme that brings a dark palette and large fonts of its own
# (qt6ct, as a user sets it up), and at scale 2: the windows keep their fonts and layout, and
# a colour field's text stands out against its colour, white on black and black on white; and
# at scale 1.5, where the frames of lists and editors keep every side.
# Screenshots: build/screenshots/dark-theme.png, scale-2.png and scale-1.5.png.
QUOREL=$1 SRC=$2 BUILD=$3
SCREEN=1920x1200
. "$SRC/tests/e2e/lib.sh"
need_display "$@"
theme=$(ls /usr/lib/*/qt6/plugins/platformthemes/libqt6ct.so 2>/dev/null | head -n 1)
[ -n "$theme" ] || fail "the qt6ct theme is missing (make test installs it)"

settle() { sleep 1.5; }

# Brightness (0 to 255) of the darkest and of the brightest pixel inside a control's rectangle
# x, y, w, h of a window, its border left out: "min max".
brightness_range() {
  import -window "$1" "$work/window.png" || fail "no picture of the window"
  convert "$work/window.png" -crop "$(($4 - 6))x$(($5 - 6))+$(($2 + 3))+$(($3 + 3))" \
    -colorspace gray -format '%[fx:int(255*minima+0.5)] %[fx:int(255*maxima+0.5)]' info:
}

# Drags a slider of the colour window (30, y, 250 x 20) to its right end.
drag_to_end() {
  xdotool mousemove --window "$1" 36 "$2" mousedown 1
  for x in 100 200 290; do xdotool mousemove --window "$1" "$x" "$2"; sleep 0.1; done
  xdotool mouseup 1
}

start_on_scratch_album_themed() {
  "$QUOREL" album/harbour.jpg >"$work/out.txt" 2>&1 &
  pid=$!
  main=$(wait_window "^Quorel\$") || fail "no main window ($1)"
  sleep 1
}

work=$(scratch_album)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || fail "no scratch album"

# qt6ct's dark colour scheme, and fonts that would cut every caption of the windows.
mkdir -p "$work/config/qt6ct"
cat >"$work/config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=$(ls /usr/share/qt6ct/colors/darker.conf)
custom_palette=true
style=Fusion
standard_dialogs=default

[Fonts]
fixed="DejaVu Sans Mono,16,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Serif,16,-1,5,400,1,0,0,0,0,0,0,0,0,0,1"
CONF
export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORMTHEME=qt6ct
start_on_scratch_album_themed "dark theme"
window_colour=$(pixel_at "$main" 5 530)
echo "$window_colour" | awk -F, '{ exit !($1 < 100 && $2 < 100 && $3 < 100) }' ||
  fail "the window is $window_colour under the dark theme, not dark"
# The heading colour field (600, 50, 50 x 20) at 000000: white text on black.
set -- $(brightness_range "$main" 600 50 50 20)
[ "$1" -le 30 ] && [ "$2" -ge 200 ] || fail "the black heading colour field shows $1 to $2, not white on black"
# Made white through the colour window: black text on white, where the dark theme's own text
# colour would be white on white.
click_at "$main" 625 60
colour=$(wait_window "^Set colour\$") || fail "no colour window"
settle
for y in 70 100 130; do drag_to_end "$colour" "$y"; done
click_at "$colour" 150 160
settle
screenshot dark-theme-desktop
import -frame -window "$main" "$BUILD/screenshots/dark-theme.png" || fail "no picture of the window"
set -- $(brightness_range "$main" 600 50 50 20)
[ "$1" -le 60 ] && [ "$2" -ge 230 ] || fail "the white heading colour field shows $1 to $2, not black on white"
click_at "$main" 620 520
wait_exit "$pid" || fail "Abandon did not end the tool (dark theme)"

# At scale 2 every pixel of the layout is two, fonts included.
unset XDG_CONFIG_HOME QT_QPA_PLATFORMTHEME
export QT_SCALE_FACTOR=2
start_on_scratch_album_themed "scale 2"
geometry=$(xdotool getwindowgeometry "$main")
echo "$geometry" | grep -q "1340x1070" || fail "the window at scale 2 is not 1340x1070: $geometry"
set -- $(brightness_range "$main" 1200 100 100 40)
[ "$1" -le 30 ] && [ "$2" -ge 200 ] || fail "the heading colour field at scale 2 shows $1 to $2"
import -frame -window "$main" "$BUILD/screenshots/scale-2.png" || fail "no picture of the window"
click_at "$main" 1240 1040
wait_exit "$pid" || fail "Abandon did not end the tool (scale 2)"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"

# At scale 1.5, where a pixel of the layout is a pixel and a half, the frames of the lists and
# editors keep every side: their last row and column of device pixels show the frame's line.
export QT_SCALE_FACTOR=1.5
start_on_scratch_album_themed "scale 1.5"
import -frame -window "$main" "$BUILD/screenshots/scale-1.5.png" || fail "no picture of the window"
# Each line: what, then x and y of a layout pixel at its right edge and at its bottom edge.
while read -r what right_x right_y bottom_x bottom_y; do
  for at in "$(((right_x * 3 + 1) / 2 - 1)) $((right_y * 3 / 2))" \
    "$((bottom_x * 3 / 2)) $(((bottom_y * 3 + 1) / 2 - 1))"; do
    set -- $at
    colour=$(pixel_at "$main" "$1" "$2")
    echo "$colour" | awk -F, '{ exit !($1 < 200 && $2 < 200 && $3 < 200) }' ||
      fail "at scale 1.5 the $what has no frame line at $1,$2: $colour"
  done
done <<EDGES
picture-list 140 440 80 500
caption-editor 660 440 500 500
page-text-editor 660 300 300 350
EDGES
click_at "$main" 930 780
wait_exit "$pid" || fail "Abandon did not end the tool (scale 1.5)"
echo "1 passed, 0 failed"
