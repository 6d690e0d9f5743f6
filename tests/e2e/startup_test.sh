#!/bin/sh
# The real binary under X: the chooser, the main window, Abandon; a cancelled chooser; and a
# start on a picture that is not the folder's first, as "Open with" gives it.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"

work=$(scratch_album)
trap 'rm -rf "$work"' EXIT
cd "$work" || fail "no scratch album"

# Choosing a picture in the chooser opens the album.
"$QUOREL" >"$work/out1.txt" 2>&1 &
pid=$!
chooser=$(wait_window "^Quorel File select\$") || fail "no chooser titled 'Quorel File select'"
xdotool windowfocus --sync "$chooser"
sleep 0.5
xdotool type --delay 20 "$work/album/harbour.jpg"
xdotool key Return
main=$(wait_window "^Quorel\$") || fail "no main window titled 'Quorel' after choosing a picture"
sleep 1
screenshot main-window
geometry=$(xdotool getwindowgeometry "$main")
echo "$geometry" | grep -q "670x535" || fail "main window is not 670x535: $geometry"
# Abandon, at 580,510 (80 x 20) in the window, ends the tool with exit code 0.
xdotool mousemove --window "$main" 620 520 click 1
wait_exit "$pid" || fail "Abandon did not end the tool"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Abandon"

# Escape in the chooser: the message box appears, and its OK ends the tool with exit code 0.
"$QUOREL" >"$work/out2.txt" 2>&1 &
pid=$!
chooser=$(wait_window "^Quorel File select\$") || fail "no chooser the second time"
xdotool windowfocus --sync "$chooser"
sleep 0.5
xdotool key Escape
box=$(wait_message_box "$pid") || fail "no message box after cancelling the chooser"
kill -0 "$pid" 2>/dev/null || fail "the tool ended before the message was answered"
screenshot nothing-selected
expect_blank_title "$box" "the message box"
xdotool windowfocus --sync "$box"
xdotool key Return
wait_exit "$pid" || fail "OK of the message box did not end the tool"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the message"
# Started on the second of two pictures, the preview shows that one: blue, not the red first.
mkdir "$work/phone"
convert -size 400x300 xc:red "$work/phone/PXL_20240613_091522001.jpg"
convert -size 400x300 xc:blue "$work/phone/PXL_20240613_091522843.jpg"
"$QUOREL" "$work/phone/PXL_20240613_091522843.jpg" >"$work/out3.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window when started on a picture"
sleep 1
screenshot started-on-a-picture
# The picture preview stands at 150, 375 (200 x 150).
shown=$(pixel_at "$main" 250 450)
echo "$shown" | awk -F, '{ exit !($1 <= 60 && $2 <= 60 && $3 >= 200) }' ||
  fail "started on the second picture, the preview shows $shown, not its blue"
kill "$pid"
echo "1 passed, 0 failed"
