#!/bin/sh
# After an install or uninstall straight onto this machine, brings the desktop's caches of
# menu entries, file associations and icons up to date under the prefix given. Staged
# installs (DESTDIR set, as for packaging) are left alone: the package system does it there.
[ -n "$DESTDIR" ] && exit 0
prefix=$1
if command -v update-desktop-database >/dev/null 2>&1 && [ -d "$prefix/share/applications" ]; then
  update-desktop-database -q "$prefix/share/applications" || true
fi
# Only a cache that exists is renewed: a new one would hide icons installed later without it.
if command -v gtk-update-icon-cache >/dev/null 2>&1 &&
   [ -f "$prefix/share/icons/hicolor/icon-theme.cache" ]; then
  gtk-update-icon-cache -q -t -f "$prefix/share/icons/hicolor" || true
fi
exit 0
