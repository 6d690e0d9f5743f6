#!/bin/sh
# Process on a folder of camera-sized pictures in the real binary under X: the title bar
# counts the pictures of each pass by its name while the run goes on and says "Quorel" again at
# its end, and a click on Save during the run does nothing, then or afterwards. Then a run as a
# screen reader hears it through AT-SPI (tests/e2e/process_events.py): a progress bar whose
# value follows the pictures, each pass named, and the end told once; the events are left in
# build/process-events.txt.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"

enter_scratch_folder
mkdir camera
convert -size 4000x3000 gradient:navy-orange -quality 92 camera/IMG_20240612_180000.jpg ||
  fail "convert is missing"
count=40
for i in $(seq 1 $((count - 1))); do
  cp camera/IMG_20240612_180000.jpg "camera/IMG_20240612_18$(printf '%04d' "$i").jpg"
done

"$QUOREL" camera/IMG_20240612_180000.jpg >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window"
sleep 1
click_at "$main" 85 95     # Reduce to 640 x 480; thumbnails are on from the start
click_at "$main" 80 195    # Process
: >titles.txt
clicked=no
for _ in $(seq 1 1200); do
  title=$(xdotool getwindowname "$main")
  echo "$title" >>titles.txt
  if [ "$clicked" = no ] && echo "$title" | grep -q " of "; then
    click_at "$main" 465 520   # Save, while busy
    clicked=yes
  fi
  [ "$(ls camera/1*.jpg 2>/dev/null | wc -l)" -eq "$count" ] && [ "$title" = "Quorel" ] && break
  sleep 0.05
done
[ "$(ls camera/1*.jpg 2>/dev/null | wc -l)" -eq "$count" ] || fail "not every picture got a thumbnail"

progress=$(grep -c "^Quorel - \(reduce\|thumbnails\) [0-9]* of $count\$" titles.txt)
[ "$progress" -gt 0 ] || fail "the title never counted the pictures: $(sort -u titles.txt | head -5)"
grep -q "^Quorel - reduce [0-9]* of $count\$" titles.txt || fail "the title never named the reduce pass"
grep -q "^Quorel - thumbnails [0-9]* of $count\$" titles.txt ||
  fail "the title never named the thumbnail pass"
grep -v "^Quorel\$" titles.txt | grep -v "^Quorel - \(reduce\|thumbnails\) [0-9]* of $count\$" |
  sed 's/^/unexpected title: /' | head -3 | grep . && fail "a title that is neither"
[ "$(xdotool getwindowname "$main")" = "Quorel" ] || fail "the title is not Quorel after the run"
# The click on Save during the run was swallowed: no message box and no page.
expect_main_window_alone "$pid" "$main"
ls camera/*.html >/dev/null 2>&1 && fail "the click on Save during the run wrote the page"
echo "$progress titles counted pictures"
kill "$pid" 2>/dev/null

command -v dbus-run-session >/dev/null || fail "dbus-run-session is missing (make test installs it)"
/usr/bin/python3 -c "import pyatspi" 2>/dev/null || fail "python3-pyatspi is missing (make test installs it)"
mkdir heard
convert -size 4000x3000 gradient:teal-gold -quality 92 heard/IMG_20240613_090000.jpg
for i in $(seq 1 8); do
  cp heard/IMG_20240613_090000.jpg "heard/IMG_20240613_09$(printf '%04d' "$i").jpg"
done
dbus-run-session -- /usr/bin/python3 -B "$SRC/tests/e2e/process_events.py" "$QUOREL" \
  heard/IMG_20240613_090000.jpg "$BUILD/process-events.txt" >"$work/heard.txt" 2>"$work/bus.txt" ||
  { grep FAIL "$work/heard.txt"; fail "the run is not heard as expected"; }
echo "1 passed, 0 failed"
