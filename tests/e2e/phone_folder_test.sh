#!/bin/sh
# A phone's picture folder in the real binary under X: camera names longer than 20 characters,
# names in Danish and Japanese, and a portrait photo stored sideways with an EXIF orientation
# tag. The first picture shows upright in the preview without a message, and a screenshot of
# the window is left in build/screenshots/phone-folder.png.
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"

enter_scratch_folder
mkdir phone

# Upright, the portrait is red at the top and blue below; the camera stored it turned a quarter
# anticlockwise and tagged it 6 (to be turned a quarter clockwise to be shown).
convert -size 480x640 xc:navy -fill red -draw "rectangle 0,0 479,159" \
  -fill white -draw "circle 240,400 240,330" portrait.png || fail "convert is missing"
convert portrait.png -rotate -90 stored.jpg
{
  printf '\377\330'
  printf '\377\341\000\042Exif\000\000II*\000\010\000\000\000\001\000'
  printf '\022\001\003\000\001\000\000\000\006\000\000\000\000\000\000\000'
  tail -c +3 stored.jpg
} > "phone/IMG_20240612_183015.jpg"
convert -size 640x480 gradient:skyblue-seagreen "phone/PXL_20240613_091522843.jpg"
convert -size 540x1170 gradient:white-grey "phone/Screenshot_20240614-101010.png"
convert -size 640x480 gradient:orange-brown "phone/$(printf '\303\206r\303\270sk\303\270bing havn.jpg')"
convert -size 640x480 gradient:black-purple \
  "phone/$(printf '\346\235\261\344\272\254\343\202\277\343\203\257\343\203\274 \345\244\234\346\231\257.jpg')"

"$QUOREL" "phone/IMG_20240612_183015.jpg" >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window"
expect_main_window_alone "$pid" "$main"
screenshot phone-folder
# The preview (150, 375, 200 x 150) shows the portrait upright: red across the top, navy below.
top=$(pixel_at "$main" 250 385)
is_red "$top" || fail "the top of the preview is $top, not red: the portrait is not upright"
left=$(pixel_at "$main" 160 500)
is_red "$left" && fail "the lower left of the preview is red: the portrait lies on its side"
kill "$pid"
echo "1 passed, 0 failed"
