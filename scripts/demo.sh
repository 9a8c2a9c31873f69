#!/bin/sh
# demo.sh PACKAGE_DIR DEMO_DIR: copies the package afresh into DEMO_DIR and
# starts the menu there. With a display (or a key script of your own in
# QVL_KEYS) the menu opens in a window; without one the package runs
# headless on a tour through every program, and each screen it passes is
# left as a snap (PNG and text) in DEMO_DIR/snaps.
set -eu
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

# No display: the tour. Every program hands back to the menu, which starts
# again from its opening each time ({wait 2} lets the opening pass).
mkdir -p snaps
rm -f snaps/trace.log
opening='{snap 01-opening}{wait 2}{snap 02-main-menu}{Right}{snap 03-panel-lit}'
modes='5{Enter}{snap 04-tutorial-modes}{PgDn}{PgDn}{snap 05-teach-mode}{PgUp}zivanat{Enter}{snap 06-slideset-named}{F2}{snap 07-installed-slidesets}{Enter}{snap 08-main-menu-teach}'
catalogue='4{Enter}{snap 09-catalogue-title}x{snap 10-catalogue-notice}x{snap 11-catalogue-page-1}1{snap 12-catalogue-item}x{PgDn}{snap 13-catalogue-page-2}{Esc}{snap 14-catalogue-order-form}x{wait 2}{snap 15-main-menu-again}'
installer='3{Enter}{snap 16-installer-tasks}{Enter}zivcycle{snap 17-installer-name}{Enter}{wait 3}{snap 18-installer-installed}{wait 12}{Esc}{snap 19-installer-quit}y{wait 2}'
guide='2{Enter}{snap 20-guide-start}{PgDn}{snap 21-guide-page-2}{End}{snap 22-guide-end}{Esc}{wait 2}'
viewer='1{Enter}{snap 23-viewer-first-slide}{PgDn}{snap 24-viewer-second-slide}{End}{snap 25-viewer-last-slide}{Esc}{wait 2}'
quit='{Esc}{snap 26-quit-question}y'
status=0
QVL_DISPLAY=headless QVL_SPEED="${QVL_SPEED:-0}" QVL_SNAP_DIR=snaps QVL_TRACE=snaps/trace.log \
    QVL_KEYS="$opening$modes$catalogue$installer$guide$viewer$quit" ./QVLMENU.EXE || status=$?
if [ "$status" -ne 0 ]; then
    echo "demo.sh: the tour ended with exit code $status (see $(pwd)/snaps)" >&2
    exit 1
fi

echo "No display: the package ran headless on a tour from the menu through every program."
echo "Each screen it passed is a snap in $(pwd)/snaps:"
for snap in snaps/*.png; do echo "  $snap"; done
echo "Run 'make demo' with a display (or under xvfb-run) to use the package in a window."
