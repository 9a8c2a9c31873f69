#!/bin/sh
# Installs the Debian packages that the build and the tests need, when any
# is missing. Needs root for apt-get; otherwise says what to install.
set -eu

packages="cmake g++ make clang libclang-rt-14-dev libgtest-dev libbenchmark-dev libpng-dev zlib1g-dev
libjpeg-dev libexif-dev libimagequant-dev
console-setup-linux libsdl2-dev libsdl2-image-dev libx11-dev libxtst-dev libxdamage-dev xvfb xauth xdotool openbox x11-apps x11-xkb-utils imagemagick librsvg2-bin
fonts-dejavu-core
pkg-config nettle-dev dpkg-dev lintian desktop-file-utils appstream
emscripten node-acorn chromium"

missing=""
for package in $packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
# The page's build takes its ZIP library from npm (package.json): any npm
# will do, Debian's when there is none.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are needed:$missing" >&2
    echo "Install them with: sudo apt-get install$missing" >&2
    exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing
