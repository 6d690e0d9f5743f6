#!/bin/sh
# Fails when a source file includes a folder above its own in the layer order, or uses Qt
# outside the toolkit and the BMP reader. The order is the README's layout table, bottom up.
set -e
cd "$(dirname "$0")/.."
LAYERS="system imaging workspace page process toolkit ui app"
status=0
rank() {
  n=0
  for l in $LAYERS; do
    [ "$l" = "$1" ] && { echo $n; return; }
    n=$((n + 1))
  done
  echo -1
}
for folder in $LAYERS; do
  own=$(rank "$folder")
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    for used in $(sed -n 's|^#include "\([a-z]*\)/.*|\1|p' "$file" | sort -u); do
      if [ "$(rank "$used")" -gt "$own" ]; then
        echo "$file includes $used/, a layer above $folder/"
        status=1
      fi
    done
    if [ "$folder" != toolkit ] && [ "$file" != imaging/bitmap.cpp ] &&
       grep -q '^#include <Q' "$file"; then
      echo "$file uses Qt outside the toolkit"
      status=1
    fi
  done
done
[ $status = 0 ] && echo "layers: every include runs downwards"
exit $status
