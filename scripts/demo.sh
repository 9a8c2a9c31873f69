#!/bin/sh
# demo.sh PACKAGE_DIR DEMO_DIR: copies the package afresh into DEMO_DIR and
# starts it there. With a display (or a key script of your own in QVL_KEYS)
# the menu opens in a window; without one the package runs headless on a
# tour through every program, and each screen it passes is left as a snap
# (PNG and text) in DEMO_DIR/snaps.
set -eu
package="${1:-build/package}"
demo="${2:-build/demo}"
if [ ! -f "$package/SLIDEINS.EXE" ]; then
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

# The program a user starts: the menu, or while there is none the first of
# the others.
program=""
for candidate in QVLMENU.EXE SLIDEINS.EXE QVLVIEW.EXE; do
    if [ -x "$candidate" ]; then program="$candidate"; break; fi
done

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QVL_KEYS:-}" ]; then
    echo "Starting $program in $demo"
    exec "./$program"
fi

mkdir -p snaps
export QVL_DISPLAY=headless QVL_SNAP_DIR=snaps QVL_TRACE=snaps/trace.log QVL_SPEED="${QVL_SPEED:-0}"
rm -f snaps/trace.log

# run PROGRAM KEYS: one stretch of the tour; stops the tour when it fails.
run() {
    QVL_KEYS="$2" "./$1" || { echo "demo.sh: $1 ended with exit code $? on the tour" >&2; exit 1; }
}

# The tour, one program after another: the installer installs ZIVCYCLE
# from its task menu in place of ZIVANAT, the catalogue shows its pages, an
# item and its order form, the slide viewer pages through ZIVCYCLE, the user
# guide is read from its start to its end.
run SLIDEINS.EXE '{snap 01-installer-tasks}{Enter}zivcycle{snap 02-installer-name}{Enter}{wait 3}{snap 03-installer-installed}{wait 12}{Esc}{snap 04-installer-quit}y'
run KORVAN.EXE '{snap 05-catalogue-title}x{snap 06-catalogue-notice}x{snap 07-catalogue-page-1}1{snap 08-catalogue-item}x{PgDn}{snap 09-catalogue-page-2}{Esc}{snap 10-catalogue-order-form}x'
run QVLVIEW.EXE '{snap 11-viewer-first-slide}{PgDn}{snap 12-viewer-second-slide}{End}{snap 13-viewer-last-slide}{Esc}'
run QVLman.EXE '{snap 14-guide-start}{PgDn}{snap 15-guide-page-2}{End}{snap 16-guide-end}{Esc}'

echo "No display: the package ran headless on a tour of its programs."
echo "Each screen it passed is a snap in $(pwd)/snaps:"
for snap in snaps/*.png; do echo "  $snap"; done
echo "Run 'make demo' with a display (or under xvfb-run) to use the package in a window."
