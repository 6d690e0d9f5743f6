#!/bin/sh
# Static analysis of the tool's own sources (the layers and the program) with clang-tidy and
# the checks in .clang-tidy, every warning an error. Usage: run-tidy.sh SOURCE BUILD
# BUILD must hold compile_commands.json (CMake writes it). Flags that only GCC knows are
# left out of the copy clang-tidy reads.
set -e
SRC=$1
BUILD=$2
command -v run-clang-tidy >/dev/null || { echo "run-clang-tidy is missing (make test installs clang-tidy)"; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
sed -e 's/ -fvect-cost-model=dynamic//g' "$BUILD/compile_commands.json" > "$WORK/compile_commands.json"
run-clang-tidy -quiet -p "$WORK" -j "$(nproc)" \
  "^$SRC/(system|imaging|toolkit|workspace|page|process|ui|app)/[^/]*\.cpp\$" > "$WORK/report.txt" 2>&1 || true
checked=$(grep -c "^clang-tidy" "$WORK/report.txt" || true)
[ "$checked" -gt 20 ] || { cat "$WORK/report.txt"; echo "clang-tidy: checked only $checked sources"; exit 1; }
if grep -q "error:\|warning:" "$WORK/report.txt"; then
  cat "$WORK/report.txt"
  echo "clang-tidy: the sources above need attention"
  exit 1
fi
echo "clang-tidy: no findings in $checked sources"
