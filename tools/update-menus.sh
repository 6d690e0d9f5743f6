#!/bin/sh
# After an install or uninstall straight onto this machine, renews the desktop's caches of
# menu entries, file associations and icons under the prefix given. Only caches that exist
# are renewed: desktops read the folders themselves where there is none, and a new cache
# would hide what is installed later without renewing it. Staged installs (DESTDIR set, as
# for packaging) are left alone: there the package system does it.
[ -n "$DESTDIR" ] && exit 0
prefix=$1
if command -v update-desktop-database >/dev/null 2>&1 &&
   [ -f "$prefix/share/applications/mimeinfo.cache" ]; then
  update-desktop-database -q "$prefix/share/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1 &&
   [ -f "$prefix/share/icons/hicolor/icon-theme.cache" ]; then
  gtk-update-icon-cache -q -t -f "$prefix/share/icons/hicolor" || true
fi
exit 0
