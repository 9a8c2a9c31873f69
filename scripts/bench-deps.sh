#!/bin/sh
# bench-deps.sh PHOTO_DIR: what `make bench` needs beyond the build.
#
# The anchors of the qvlslides benchmark, pngquant and ImageMagick, are
# installed when missing (as root; otherwise named). Its photographs are the
# sample pictures that Debian's python3-skimage ships (public domain or CC0:
# an astronaut, a cat, a coffee cup, a stained tissue section of colonic
# glands, a retina, the Hubble deep field, a rocket launch); they are taken
# from the installed package, or else from the package file fetched with
# apt-get download and unpacked here, without installing it.
set -eu
if [ $# -ne 1 ]; then
    echo "usage: bench-deps.sh PHOTO_DIR" >&2
    exit 2
fi
photos="$1"
pictures="astronaut.png chelsea.png coffee.png ihc.png retina.jpg hubble_deep_field.jpg rocket.jpg"

missing=""
for package in pngquant imagemagick util-linux; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The benchmarks need these Debian packages:$missing" >&2
        echo "Install them with: sudo apt-get install$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing
fi

have_all() {
    for picture in $pictures; do [ -s "$1/$picture" ] || return 1; done
}
have_all "$photos" && exit 0

data=/usr/lib/python3/dist-packages/skimage/data
if ! have_all "$data"; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    (cd "$work" && apt-get download -q python3-skimage >/dev/null 2>&1) || {
        [ "$(id -u)" -eq 0 ] && apt-get update -qq
        (cd "$work" && apt-get download -q python3-skimage)
    }
    dpkg-deb -x "$work"/python3-skimage_*.deb "$work/unpacked"
    data="$work/unpacked$data"
fi
mkdir -p "$photos"
for picture in $pictures; do cp "$data/$picture" "$photos/$picture"; done
echo "The benchmark's photographs (from python3-skimage) are in $photos"
