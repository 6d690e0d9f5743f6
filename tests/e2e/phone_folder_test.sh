#!/bin/sh
# A phone's camera folder in the real binary under X: camera names longer than 20 characters,
# names in Danish and Japanese, a portrait photo stored sideways with an EXIF orientation tag,
# and what lies beside the pictures: a video shot upright (stored sideways with a display
# matrix), a Live Photo's short movie beside its picture, a 3GP clip, an animated and a still
# GIF and a JPEG XL picture. The portrait shows upright in the preview without a message, and
# so does the video's frame when it is chosen in the list. Process (Reduce to 640 x
# 480, thumbnails) and Save make the page; headless Chromium shows every thumbnail and plays
# every video it links, the videos and the animated GIF are byte for byte as they were, the
# Live Photo's movie is no entry, and the JPEG XL picture became JPEG with its original in the
# Trash. Screenshots are left in build/screenshots/: phone-folder.png, phone-video.png (the
# video chosen) and phone-album.png (the page).
QUOREL=$1 SRC=$2 BUILD=$3
. "$SRC/tests/e2e/lib.sh"
need_display "$@"
command -v chromium >/dev/null || fail "chromium is missing (make test installs it)"
command -v ffmpeg >/dev/null || fail "ffmpeg is missing (make test installs it)"
command -v cjxl >/dev/null || fail "cjxl is missing (make test installs it)"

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

# The video shows the same portrait: stored sideways as a phone stores it, with a display matrix
# that turns it a quarter clockwise.
ffmpeg_quiet() { ffmpeg -nostdin -v error -y "$@" || fail "ffmpeg could not make $*"; }
convert portrait.png -rotate -90 stored.png
ffmpeg_quiet -loop 1 -i stored.png -t 2 -r 10 -c:v libx264 -g 10 -pix_fmt yuv420p \
  phone/VID_20240615_120000.mp4
python3 - phone/VID_20240615_120000.mp4 <<'PY' || fail "no display matrix"
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.find(b"tkhd") + 4 + 40  # version 0: the matrix 40 bytes after the box's type
matrix = [0, 0x10000, 0, 0xFFFF0000, 0, 0, 0, 0, 0x40000000]
data[at:at + 36] = b"".join(struct.pack(">I", v) for v in matrix)
open(sys.argv[1], "wb").write(data)
PY
convert -size 640x480 gradient:gold-olive phone/IMG_3002.JPG
ffmpeg_quiet -f lavfi -i "testsrc=s=320x240:r=10:d=2.5" -c:v libx264 -pix_fmt yuv420p phone/IMG_3002.MOV
ffmpeg_quiet -f lavfi -i "testsrc=s=176x144:r=10:d=3" -c:v libx264 -pix_fmt yuv420p phone/trip.3gp
ffmpeg_quiet -f lavfi -i "testsrc=s=160x120:r=5:d=1" phone/party.gif
convert -size 320x240 gradient:pink-teal phone/logo.gif
convert -size 800x600 gradient:tan-maroon sunset.png
cjxl sunset.png phone/sunset.jxl >/dev/null 2>&1 || fail "cjxl made no JPEG XL picture"
mkdir originals
cp phone/*.mp4 phone/*.MOV phone/*.3gp phone/party.gif phone/sunset.jxl originals/

"$QUOREL" "phone/IMG_20240612_183015.jpg" >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window"
expect_main_window_alone "$pid" "$main"
screenshot phone-folder
# The preview shows the portrait upright: red across the top, navy below.
expect_preview_upright "$main" "the portrait's preview"

# The video, ninth in the list, shows its frame upright too.
click_at "$main" 60 382
xdotool key --delay 100 Down Down Down Down Down Down Down Down
sleep 1
screenshot phone-video
expect_preview_upright "$main" "the video's preview"

# Reduce to 640 x 480 with thumbnails, then Save. Eleven entries: the five pictures, the video,
# the Live Photo's picture (not its movie), the clip, two GIFs and the JPEG XL picture.
click_at "$main" 85 95
click_at "$main" 80 195
wait_thumbnails phone 11
sleep 1
click_at "$main" 465 520
wait_file phone/IMG_20240612_183015.html Save
sleep 0.5
xdotool key Return
page=phone/IMG_20240612_183015.html

for name in VID_20240615_120000.mp4 IMG_3002.MOV trip.3gp party.gif; do
  cmp -s "originals/$name" "phone/$name" || fail "$name was changed"
done
[ -e phone/1IMG_3002.MOV ] && fail "the Live Photo's movie got a thumbnail"
grep -qi 'href="IMG_3002.MOV"' "$page" && fail "the Live Photo's movie is an entry of the page"
grep -qi 'href="VID_20240615_120000.mp4"' "$page" || fail "the page does not link the video"
[ -e phone/sunset.jxl ] && fail "the JPEG XL picture was not converted"
cmp -s originals/sunset.jxl "$XDG_DATA_HOME/Trash/files/sunset.jxl" ||
  fail "the JPEG XL original is not in the Trash"
[ "$(head -c 2 phone/logo.gif | od -An -tx1 | tr -d ' ')" = ffd8 ] ||
  fail "the still GIF was not reduced to JPEG data"

# In Chromium every thumbnail decodes, and every link leads to a picture it shows or a video it
# plays.
cat "$page" - >"phone/check.html" <<'JS'
<script>
window.addEventListener('load', function () {
  var lines = [], links = document.links, left = links.length;
  for (var i = 0; i < document.images.length; i++) {
    var img = document.images[i];
    lines.push('IMG ' + img.getAttribute('src') + (img.naturalWidth > 0 ? ' ok' : ' bad'));
  }
  function finished() {
    if (--left > 0) return;
    var pre = document.createElement('pre');
    pre.id = 'check';
    pre.textContent = lines.join('\n');
    document.body.appendChild(pre);
  }
  for (var j = 0; j < links.length; j++) (function (link) {
    var name = link.getAttribute('href');
    var video = /\.(mp4|m4v|mov|3gp|mkv|webm)$/i.test(name);
    var probe = video ? document.createElement('video') : new Image();
    probe[video ? 'onloadedmetadata' : 'onload'] = function () {
      lines.push('LINK ' + name + ((video ? probe.videoWidth : probe.naturalWidth) > 0 ? ' ok' : ' bad'));
      finished();
    };
    probe.onerror = function () { lines.push('LINK ' + name + ' bad'); finished(); };
    if (video) probe.preload = 'metadata';
    probe.src = link.href;
  })(links[j]);
});
</script>
JS
# The check ends when the last link has loaded; on a loaded machine the media pipeline may not
# have answered for every video when the DOM is dumped, so a page without it is read again.
for try in 1 2 3; do
  timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$work/profile" --virtual-time-budget=10000 \
    --dump-dom "file://$work/phone/check.html" \
    >"$work/dom.txt" 2>"$work/chromium.txt" || fail "chromium read no page: $(cat "$work/chromium.txt")"
  grep -q '<pre id="check">' "$work/dom.txt" && break
done
sed -n '/<pre id="check">/,/<\/pre>/p' "$work/dom.txt" | sed 's/<[^>]*>//g' >"$work/found.txt"
[ "$(grep -c '^IMG .* ok$' "$work/found.txt")" = 11 ] || fail "not every thumbnail shows: $(cat "$work/found.txt")"
grep -q ' bad$' "$work/found.txt" && fail "the browser could not show: $(grep ' bad$' "$work/found.txt")"
for name in VID_20240615_120000.mp4 trip.3gp party.gif sunset.jpg; do
  grep -q "^LINK $name ok\$" "$work/found.txt" || fail "the link to $name does not resolve: $(cat "$work/found.txt")"
done
photograph_page "$work/$page" phone-album 1100
expect_pictures phone-folder phone-video phone-album
kill "$pid"
echo "1 passed, 0 failed"
