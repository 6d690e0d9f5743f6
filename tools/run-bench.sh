#!/bin/sh
# make bench: Quorel's Process against vipsthumbnail, ImageMagick and GraphicsMagick mogrify,
# a decode floor and the album generators llgal and igal2, on a folder of generated
# photographs kept in the build folder (made on the first run, or when missing), and one
# table of the results. The other programs are installed here when missing, not by
# install-deps.sh: building and testing Quorel needs none of them. A program that cannot be
# installed is marked so in the table.
#   BENCH_RUNS=n     runs of every measure, the median kept (default 3)
#   BENCH_PHOTOS=n   only the first n photographs, for a quick look (default all 36)
set -e
BUILD=${1:-build}
PEERS="libvips-tools imagemagick graphicsmagick llgal igal2"
missing=""
for p in $PEERS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing for the benchmark:$missing"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q || true
  for p in $missing; do
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "$p" ||
      echo "run-bench: $p could not be installed"
  done
fi
for b in album_bench preview_bench; do
  if [ ! -x "$BUILD/$b" ]; then
    echo "run-bench: $BUILD/$b was not built" >&2
    exit 1
  fi
done
start=$(date +%s)
"$BUILD/album_bench" "$BUILD/bench-photos" "$BUILD/bench-work"
# Whether Process's cost per picture holds as the album grows.
"$BUILD/album_bench" --conversion "$BUILD/bench-work"
# Process run again on a grown album: what a second and a third run cost.
"$BUILD/album_bench" --again "$BUILD/bench-photos" "$BUILD/bench-work"
# A phone's 4K video thumbnailed, against the ffmpeg command doing the same.
"$BUILD/album_bench" --video "$BUILD/bench-work"
# The interactive moments: previews and the window against their floors, in the same run, on
# a virtual display when there is no display. The display stays up between the programs, as a
# desktop's does: one that resets when its last program ends would still be resetting as the
# next one starts, and add that to it.
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ] && command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$BUILD/preview_bench" "$BUILD/bench-previews" \
    "$BUILD/bench-work/scaling-alone-psnr" || true
else
  "$BUILD/preview_bench" "$BUILD/bench-previews" "$BUILD/bench-work/scaling-alone-psnr" || true
fi
echo "The benchmark took $(( $(date +%s) - start )) s; the programs' output is in $BUILD/bench-work/logs."
