#!/bin/sh
# make install into a temporary DESTDIR under a PREFIX of its own: every file lands where
# the desktop looks for it, the menu entry and the AppStream metadata validate, the man page
# renders without warnings, the installed tool runs; make uninstall takes all of it away.
# The list of what was installed is kept in the test's own folder, not where a real make
# install keeps it.
QUOREL=$1 SRC=$2 BUILD=$3 VERSION=$4
. "$SRC/tests/e2e/lib.sh"
for tool in desktop-file-validate appstreamcli groff identify; do
  command -v $tool >/dev/null || fail "$tool is missing (make test installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=/opt/quorel-test
id=io.github.quorel.Quorel
run_make() {
  MAKEFLAGS= MAKELEVEL= make -s -C "$SRC" "$1" BUILD="$BUILD" PREFIX=$prefix DESTDIR="$root" \
    INSTALLED="$work/installed.txt" >"$work/$1.txt" 2>&1 ||
    { cat "$work/$1.txt"; fail "make $1 failed"; }
}
run_make install

cat >"$work/expected" <<LIST
$prefix/bin/quorel
$prefix/share/applications/$id.desktop
$prefix/share/doc/quorel/changelog.gz
$prefix/share/doc/quorel/copyright
$prefix/share/icons/hicolor/256x256/apps/quorel.png
$prefix/share/icons/hicolor/scalable/apps/quorel.svg
$prefix/share/man/man1/quorel.1.gz
$prefix/share/metainfo/$id.metainfo.xml
LIST
(cd "$root" && find . -type f -o -type l | sed 's|^\.||' | sort) >"$work/installed"
diff "$work/expected" "$work/installed" || fail "the installed files differ from the list above"
[ -x "$root$prefix/bin/quorel" ] || fail "the installed binary is not executable"

desktop=$root$prefix/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the menu entry"
grep -qx 'Exec=quorel %f' "$desktop" || fail "the menu entry does not start 'quorel %f'"
grep -qx 'Icon=quorel' "$desktop" || fail "the menu entry names another icon"
grep -x 'Categories=.*' "$desktop" | grep -q '[=;]Graphics;' || fail "not in the Graphics menu"
for type in image/jpeg image/png image/bmp image/heic image/heif image/avif image/webp \
  image/tiff text/html; do
  grep -x 'MimeType=.*' "$desktop" | grep -q "[=;]$type;" || fail "no file association for $type"
done

metainfo=$root$prefix/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refused the metainfo"
grep -q "<release version=\"$VERSION\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"/>" "$metainfo" ||
  fail "the metainfo names no dated release $VERSION"

page=$root$prefix/share/man/man1/quorel.1.gz
warnings=$(zcat "$page" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "the man page has warnings: $warnings"
zcat "$page" | grep -q "^\.TH QUOREL 1 .*Quorel $VERSION" || fail "the man page names no version $VERSION"
for option in help version; do
  zcat "$page" | grep -q -- "\\\\-\\\\-$option" || fail "the man page does not list --$option"
done

size=$(identify -format '%wx%h' "$root$prefix/share/icons/hicolor/256x256/apps/quorel.png")
[ "$size" = 256x256 ] || fail "the PNG icon is $size, not 256x256"
size=$(identify -format '%wx%h' "$root$prefix/share/icons/hicolor/scalable/apps/quorel.svg")
[ -n "$size" ] || fail "the SVG icon cannot be read"

out=$("$root$prefix/bin/quorel" --version) || fail "the installed tool did not run"
[ "$out" = "quorel $VERSION" ] || fail "the installed tool says '$out'"

# The uninstall takes away every file, the package's own documentation folder with them.
run_make uninstall
left=$(cd "$root" && find . -type f -o -type l)
[ -z "$left" ] || fail "the uninstall left: $left"
[ ! -e "$root$prefix/share/doc/quorel" ] || fail "the uninstall left the documentation folder"
# Run again, with everything gone already, it still ends well.
run_make uninstall
echo "1 passed, 0 failed"
