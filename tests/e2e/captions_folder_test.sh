#!/bin/sh
# A folder of pictures that carry captions in their metadata (JPEG, PNG, HEIC, TIFF, WebP; one
# with a camera's stock text, one without any) in the real binary under X. Started on the
# folder, the album takes each picture's caption; Process turns the HEIC and the TIFF into
# JPEG and the captions go with them; Save writes them into the page; the album opened again
# from its page and saved once more writes the same page. Screenshots: captions-folder.png of
# the window, captions-album.png of the page in headless Chromium.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"
command -v chromium >/dev/null || fail "chromium is missing (make test installs it)"

enter_scratch_folder
"$BUILD/make_captioned_folder" photos >"$work/expected.txt" || fail "no captioned folder"
count=$(wc -l <"$work/expected.txt")
cp -r "$SRC/samples/Quorel" .                 # the background library

"$QUOREL" photos >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window"
expect_main_window_alone "$pid" "$main"
mkdir -p "$BUILD/screenshots"
import -frame -window "$main" "$BUILD/screenshots/captions-folder.png" || fail "no window picture"

click_at "$main" 230 57                       # the first background: paper.png, so the page reads
sleep 0.5
click_at "$main" 80 195                       # Process: HEIC and TIFF to JPEG, and thumbnails
wait_thumbnails photos "$count"
ls photos/*.heic photos/*.tif >/dev/null 2>&1 && fail "HEIC or TIFF left: $(ls photos)"
sleep 0.5
click_at "$main" 465 520                      # Save
wait_file photos/index.html Save
sleep 0.5
xdotool key Return
page=photos/index.html

# Every caption in the page, under the picture's name after Process.
tab=$(printf '\t')
while IFS="$tab" read -r name caption; do
  case "$name" in
    *.heic | *.tif) shown="${name%.*}.jpg" ;;
    *) shown=$name ;;
  esac
  grep -q "\"$shown\"" "$page" || fail "the page does not link $shown"
  if [ -n "$caption" ]; then
    grep -qF "$caption" "$page" || fail "the page lacks the caption of $name: $caption"
  fi
done <"$work/expected.txt"
grep -q "DIGITAL CAMERA" "$page" && fail "a camera's stock text became a caption"

click_at "$main" 620 520                      # Abandon
wait_exit "$pid" || fail "Abandon did not end the tool"
cp "$page" "$work/first.html"

# Opened from its page, the album keeps the page's captions: saved again, the same pictures
# and captions (the page text gains blanks at its breaks on every round, as it always has).
"$QUOREL" "$page" >>"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window on the page"
sleep 1
click_at "$main" 465 520                      # Save
sleep 1
xdotool key Return
sleep 0.5
grep -E '^<!---(I|T)' "$work/first.html" >"$work/first-cells.txt"
grep -E '^<!---(I|T)' "$page" >"$work/again-cells.txt"
[ "$(wc -l <"$work/first-cells.txt")" -ge "$count" ] || fail "the page holds no cells: $(cat "$page")"
cmp -s "$work/first-cells.txt" "$work/again-cells.txt" ||
  fail "the pictures and captions read back differ: $(diff "$work/first-cells.txt" "$work/again-cells.txt")"

photograph_page "$work/$page" captions-album 900
expect_pictures captions-folder captions-album
click_at "$main" 620 520
wait_exit "$pid" || fail "Abandon did not end the tool"
echo "1 passed, 0 failed"
