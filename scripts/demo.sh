#!/bin/sh
# demo.sh PACKAGE_DIR DEMO_DIR: copies the package afresh into DEMO_DIR and
# starts the menu there. With a display (or a key script of your own in
# QVL_KEYS) the menu opens in a window; without one the package runs
# headless on a tour through every program, and each screen it passes is
# left as a snap (PNG and text) in DEMO_DIR/snaps.
set -eu
scripts=$(cd "$(dirname "$0")" && pwd)
package="${1:-build/package}"
demo="${2:-build/demo}"
if [ ! -f "$package/QVLMENU.EXE" ]; then
    echo "demo.sh: $package holds no package; build it first (make)" >&2
    exit 1
fi
rm -rf "$demo"
mkdir -p "$demo"
cp -p "$package"/* "$demo"/
cd "$demo"

# The demo starts with a slideset installed, so that the slide viewer has
# something to show at once: the installer's own command line, as a teacher
# would type it.
QVL_DISPLAY=headless QVL_KEYS='' QVL_SNAP_DIR=. QVL_TRACE='' ./SLIDEINS.EXE IN:ZIVANAT >/dev/null

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QVL_KEYS:-}" ]; then
    echo "Starting QVLMENU.EXE in $demo"
    exec ./QVLMENU.EXE
fi

# No display: the tour of tour.keys beside this script.
tour=$(grep -v '^#' "$scripts/tour.keys" | tr -d '\n')
mkdir -p snaps
rm -f snaps/trace.log
status=0
QVL_DISPLAY=headless QVL_SPEED="${QVL_SPEED:-0}" QVL_SNAP_DIR=snaps QVL_TRACE=snaps/trace.log \
    QVL_KEYS="$tour" ./QVLMENU.EXE || status=$?
if [ "$status" -ne 0 ]; then
    echo "demo.sh: the tour ended with exit code $status (see $(pwd)/snaps)" >&2
    exit 1
fi

echo "No display: the package ran headless on a tour from the menu through every program."
echo "Each screen it passed is a snap in $(pwd)/snaps:"
for snap in snaps/*.png; do echo "  $snap"; done
echo "Run 'make demo' with a display (or under xvfb-run) to use the package in a window."
