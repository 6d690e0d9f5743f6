#!/bin/sh
# The command line of the real binary, case by case: exit status, what goes to stdout and
# what to stderr. Then, under X, a FILE named like an option opens after "--".
QUOREL=$1 SRC=$2 BUILD=$3 VERSION=$4
. "$SRC/tests/e2e/lib.sh"
need_display "$@"

work=$(scratch_album)
trap 'kill $pid 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || fail "no scratch album"

# status | environment (env arguments) | arguments | stdout's first line | stderr (one line; - none)
# "nodisplay" stands for no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM. Patterns are grep -x.
nodisplay="-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM"
cases="
0 |            | --help              | Usage: quorel \[OPTION\]\.\.\. \[FILE\] | -
0 |            | -h                  | Usage: quorel \[OPTION\]\.\.\. \[FILE\] | -
0 | \$nodisplay | --help              | Usage: quorel \[OPTION\]\.\.\. \[FILE\] | -
0 |            | --version           | quorel $VERSION | -
0 |            | album/harbour.jpg --version | quorel $VERSION | -
2 |            | --frobnicate        | | quorel: unknown option '--frobnicate' (try 'quorel --help')
2 |            | -x album/harbour.jpg | | quorel: unknown option '-x' .*
2 |            | --help=yes          | | quorel: unknown option '--help=yes' .*
2 |            | --versions          | | quorel: unknown option '--versions' .*
2 |            | -platform offscreen | | quorel: unknown option '-platform' .*
2 |            | --bogus --help      | | quorel: unknown option '--bogus' .*
2 |            | a.jpg b.jpg         | | quorel: one FILE at most; 'b.jpg' is one too many .*
2 |            | -- -a.jpg -b.jpg    | | quorel: one FILE at most; '-b.jpg' is one too many .*
1 | \$nodisplay | album/harbour.jpg   | | quorel: cannot open a window: no display .*
1 | \$nodisplay |                     | | quorel: cannot open a window: no display .*
1 | -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4093 | album/harbour.jpg | | quorel: cannot open a window: .*display.*:4093.*
1 | DISPLAY=:4093 QT_QPA_PLATFORM=nosuchplatform | | | quorel: cannot open a window: .*nosuchplatform.*
"
set -f   # the patterns are no file globs
echo "$cases" | while IFS='|' read -r status environment arguments stdout stderr; do
  status=$(echo $status)
  [ -n "$status" ] || continue
  eval "set -- $arguments"
  eval "env $environment \"\$QUOREL\" \"\$@\"" >"$work/stdout" 2>"$work/stderr" </dev/null
  got=$?
  what="quorel $arguments (env $environment)"
  stdout=$(echo $stdout) stderr=$(echo $stderr)
  [ "$got" = "$status" ] || { echo "FAIL: $what: status $got, not $status"; exit 1; }
  if [ -z "$stdout" ]; then
    [ ! -s "$work/stdout" ] || { echo "FAIL: $what wrote to stdout"; exit 1; }
  else
    head -n 1 "$work/stdout" | grep -qx "$stdout" ||
      { echo "FAIL: $what: stdout starts '$(head -n 1 "$work/stdout")'"; exit 1; }
  fi
  if [ "$stderr" = - ]; then
    [ ! -s "$work/stderr" ] || { echo "FAIL: $what wrote to stderr: $(cat "$work/stderr")"; exit 1; }
  else
    [ "$(wc -l <"$work/stderr")" = 1 ] ||
      { echo "FAIL: $what: stderr is not one line:"; cat "$work/stderr"; exit 1; }
    grep -qx "$stderr" "$work/stderr" ||
      { echo "FAIL: $what: stderr is '$(cat "$work/stderr")'"; exit 1; }
  fi
done || exit 1
set +f

# A usage that cannot be written is an error, not a silent success.
"$QUOREL" --help >/dev/full 2>"$work/stderr" && fail "--help into a full disk ended with status 0"

# "--" before a folder named like one of the toolkit's own options ("-reverse"): the album in
# it opens, and no chooser asks for a file.
mkdir -- -reverse && cp album/* -- -reverse/
"$QUOREL" -- -reverse >"$work/out.txt" 2>&1 &
pid=$!
main=$(wait_window "^Quorel\$") || fail "no main window for 'quorel -- -reverse'"
sleep 0.5
[ "$(count_windows "Quorel File select")" = 0 ] || fail "'quorel -- -reverse' asked for a file"
# Nor does the toolkit take it as its option to mirror the window: the box of "Create
# thumbnails" (20, 35) stays at the left, its dark border where a mirrored window is blank.
box=$(pixel_at "$main" 24 45)
echo "$box" | awk -F, '{ exit !($1 < 100 && $2 < 100 && $3 < 100) }' ||
  fail "the window is mirrored: $box at the left edge of the thumbnails box"
click_at "$main" 620 520
wait_exit "$pid" || fail "Abandon did not end the tool"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after Abandon"
echo "1 passed, 0 failed"
