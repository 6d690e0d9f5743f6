#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs each for the given number of seconds on a scratch copy of its seed corpus. An input
# that finds a fault is left as crash-* in build-fuzz/; copy it into fuzz/regressions/TARGET/
# so that make test replays it from then on.
set -e
SECONDS_EACH=${1:-60}
cd "$(dirname "$0")/.."
# clang and its libFuzzer runtime are needed here only, not by make test.
if ! command -v clang++ >/dev/null || ! dpkg-query -W libclang-rt-14-dev >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQUOREL_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target exif_fuzzer page_fuzzer picture_fuzzer
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
for target in exif page picture; do
  corpus=build-fuzz/corpus-$target
  mkdir -p "$corpus"
  cp fuzz/corpus/$target/* "$corpus"/
  dict=""
  [ -f fuzz/$target.dict ] && dict="-dict=fuzz/$target.dict"
  echo "== $target: $SECONDS_EACH s"
  (cd build-fuzz && QT_QPA_PLATFORM=offscreen ./${target}_fuzzer -max_total_time="$SECONDS_EACH" \
     -max_len=65536 -rss_limit_mb=4096 -print_final_stats=1 $(echo $dict | sed 's|=|=../|') \
     "corpus-$target")
done
