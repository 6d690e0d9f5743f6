#!/bin/sh
# The README's two pictures, taken from a real run on the sample album: the window with a
# background, a heading and captions set; then, after Process and Save, the saved album page
# in headless Chromium. They land in build/screenshots/ (make screenshots copies them to docs/).
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"
command -v chromium >/dev/null || fail "chromium is missing (make test installs it)"

start_on_scratch_album

# Replaces the text of the field at x, y with the given text.
retype_at() {
  click_at "$main" "$1" "$2"
  xdotool key ctrl+a
  xdotool type --delay 10 "$3"
}

retype_at 180 230 "Harbour days"
retype_at 500 230 "Harbour days, June"
click_at "$main" 230 57                       # the first background: paper.png
# A caption for each picture; choosing the next one keeps it.
row=0
for caption in "Dusk over the bay" "The harbour at noon" "Meadow above the town" \
               "Sunset from the pier" "The old tower"; do
  click_at "$main" 60 $((382 + 14 * row))
  sleep 0.3
  click_at "$main" 500 430
  xdotool type --delay 10 "$caption"
  row=$((row + 1))
done
click_at "$main" 60 382
sleep 1
mkdir -p "$BUILD/screenshots"
import -frame -window "$main" "$BUILD/screenshots/readme-window.png" || fail "no window picture"

click_at "$main" 80 195                       # Process: thumbnails of every picture
wait_thumbnails album 5
sleep 1
click_at "$main" 465 520                      # Save
box=$(wait_window "^ *\$") || true
wait_file album/harbour.html Save
sleep 0.5
xdotool key Return

photograph_page "$work/album/harbour.html" readme-album 760
expect_pictures readme-window readme-album
click_at "$main" 620 520
wait_exit "$pid" || fail "Abandon did not end the tool"
echo "1 passed, 0 failed"
