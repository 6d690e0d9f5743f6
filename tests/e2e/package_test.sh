#!/bin/sh
# Builds the Debian package with cpack into a temporary folder: files under /usr, Depends
# worked out by dpkg-shlibdeps, no lintian errors (its report is kept beside the build as
# lintian.txt), and the packaged tool runs.
QUOREL=$1 SRC=$2 BUILD=$3 VERSION=$4
. "$SRC/tests/e2e/lib.sh"
for tool in cpack dpkg-deb dpkg-shlibdeps lintian; do
  command -v $tool >/dev/null || fail "$tool is missing (make test installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$BUILD/CPackConfig.cmake" -B "$work" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt"; fail "cpack failed"; }
deb=$(ls "$work"/quorel_"$VERSION"_*.deb 2>/dev/null)
[ -f "$deb" ] || { cat "$work/cpack.txt"; fail "no quorel_${VERSION}_<arch>.deb"; }

[ "$(dpkg-deb -f "$deb" Package)" = quorel ] || fail "the package is not named quorel"
[ "$(dpkg-deb -f "$deb" Version)" = "$VERSION" ] || fail "the package version is not $VERSION"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libjpeg62-turbo libpng16-16 libc6 libavformat59 libavcodec59 \
               libswscale6 libgif7 libjxl0.7; do
  echo "$depends" | grep -q "\\b$library (>= " || fail "Depends lacks $library: $depends"
done
# The fonts the layout was measured with; Qt's Wayland plugin for a native Wayland window.
echo "$depends" | grep -qE "(^|, )fonts-liberation(,|$)" || fail "Depends lacks fonts-liberation: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = qt6-wayland ] || fail "Recommends is '$recommends', not qt6-wayland"
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
outside=$(echo "$contents" | grep -v '^\./usr/' | grep -v '^\./$')
[ -z "$outside" ] || fail "files outside /usr: $outside"
echo "$contents" | grep -q '^\./usr/local/' && fail "files under /usr/local"
for file in ./usr/bin/quorel ./usr/share/applications/io.github.quorel.Quorel.desktop \
            ./usr/share/doc/quorel/copyright ./usr/share/doc/quorel/changelog.gz \
            ./usr/share/man/man1/quorel.1.gz; do
  echo "$contents" | grep -qx "$file" || fail "the package lacks $file"
done

lintian --display-info --fail-on error "$deb" >"$work/lintian.txt" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian.txt" >"$BUILD/lintian.txt"
echo "lintian on $(basename "$deb"):"
cat "$BUILD/lintian.txt"
[ $status = 0 ] || fail "lintian found errors (status $status)"
grep -q '^E:' "$BUILD/lintian.txt" && fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/root"
out=$("$work/root/usr/bin/quorel" --version) || fail "the packaged tool did not run"
[ "$out" = "quorel $VERSION" ] || fail "the packaged tool says '$out'"
echo "1 passed, 0 failed"
