#!/bin/sh
# An iPhone's folder in the real binary under X: HEIC pictures, one of them a portrait stored
# sideways with the file's own rotation, and a PNG screenshot. The portrait shows upright in
# the preview; Process with its start-up options turns every HEIC into a JPEG with its
# thumbnail, Save writes the page, and headless Chromium shows it. Screenshots of the window
# and of the page are left in build/screenshots/: iphone-folder.png at the start,
# iphone-processed.png after Process, iphone-album.png of the saved page.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"
command -v chromium >/dev/null || fail "chromium is missing (make test installs it)"

enter_scratch_folder
"$BUILD/make_phone_folder" iphone 6 || fail "no phone folder"
cp -r "$SRC/samples/Quorel" .                 # the background library

"$QUOREL" iphone/IMG_4501.HEIC >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window"
expect_main_window_alone "$pid" "$main"
mkdir -p "$BUILD/screenshots"
import -frame -window "$main" "$BUILD/screenshots/iphone-folder.png" || fail "no window picture"
# The preview shows the portrait upright: red across its top.
expect_preview_upright "$main" "the portrait's preview"

click_at "$main" 230 57                       # the first background: paper.png
sleep 0.5
click_at "$main" 80 195                       # Process: HEIC to JPEG, and thumbnails
for _ in $(seq 1 150); do
  [ "$(ls iphone/1*.jpg 2>/dev/null | wc -l)" = 6 ] && [ -f iphone/1IMG_4600.PNG ] && break
  sleep 0.2
done
[ "$(ls iphone/1*.jpg 2>/dev/null | wc -l)" = 6 ] || fail "Process made no six JPEG thumbnails"
ls iphone/*.HEIC >/dev/null 2>&1 && fail "HEIC pictures left: $(ls iphone)"
[ "$(ls "$XDG_DATA_HOME"/Trash/files/*.HEIC | wc -l)" = 6 ] || fail "the originals are not in the Trash"
sleep 1
import -frame -window "$main" "$BUILD/screenshots/iphone-processed.png" || fail "no window picture"
click_at "$main" 465 520                      # Save
wait_file iphone/IMG_4501.html Save
sleep 0.5
xdotool key Return
grep -q 'HREF="IMG_4501.jpg"' iphone/IMG_4501.html || grep -q 'href="IMG_4501.jpg"' iphone/IMG_4501.html ||
  fail "the page does not link IMG_4501.jpg"

photograph_page "$work/iphone/IMG_4501.html" iphone-album 900
expect_pictures iphone-folder iphone-album
click_at "$main" 620 520
wait_exit "$pid" || fail "Abandon did not end the tool"
echo "1 passed, 0 failed"
