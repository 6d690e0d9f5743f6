#!/bin/sh
# Installs the Debian packages that building, running and testing need, when missing.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config qt6-base-dev libjpeg62-turbo-dev
libpng-dev zlib1g-dev libfontconfig-dev libheif-dev libwebp-dev libtiff-dev libheif-examples
webp libtiff-tools libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
x11-utils imagemagick fonts-liberation fonts-droid-fallback fontconfig chromium openbox
desktop-file-utils appstream lintian dpkg-dev file groff-base librsvg2-bin clang-tidy
clang-format dbus-daemon at-spi2-core python3-pyatspi qt6ct qt6-wayland sway xwayland grim
x11-xserver-utils libexiv2-dev exiv2 libavformat-dev libavcodec-dev libswscale-dev
libavutil-dev ffmpeg libgif-dev libjxl-dev libjxl-tools liblcms2-dev icc-profiles-free
libgs-common strace"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
