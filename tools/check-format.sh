#!/bin/sh
# The sources as clang-format writes them with the repo's .clang-format. Usage: check-format.sh SOURCE
set -e
cd "$1"
command -v clang-format >/dev/null || { echo "clang-format is missing (make test installs it)"; exit 1; }
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | grep -v '^./build')
# shellcheck disable=SC2086
clang-format --dry-run -Werror $files
echo "clang-format: every source as formatted"
