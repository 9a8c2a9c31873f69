#!/bin/sh
# Lays out a fresh demo directory under the build directory (the programs,
# a demo slideset) and starts the newest program there: in a window when
# there is a display, otherwise headless on a guided tour whose screens are
# written as snaps.
set -eu
build="${1:-build}"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$build"/bin/*.EXE "$build"/bin/*.QPL "$demo"/ 2>/dev/null || true
"$build/bin/mkslideset" "$demo"
cd "$demo"

program=""
for candidate in QVLMENU.EXE SLIDEINS.EXE KORVAN.EXE; do
    if [ -x "$candidate" ]; then program="$candidate"; break; fi
done
if [ -z "$program" ]; then
    echo "No program has been built yet." >&2
    exit 1
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ -n "${QVL_KEYS:-}" ]; then
    echo "Starting $program in $demo"
    exec "./$program"
fi

# No display: a tour of the menu, headless, through the installer and back.
# Each {snap} is one screen.
mkdir -p snaps
QVL_DISPLAY=headless QVL_SNAP_DIR=snaps QVL_TRACE=snaps/trace.log QVL_KEYS='{wait 2}{snap 01-main-menu}{Right}{Right}{snap 02-panel-lit}5{Enter}{PgDn}{snap 03-tutorial-modes}{Enter}3{Enter}{snap 04-installer}{Enter}abc{snap 05-name-prompt}{Enter}{wait 3}{snap 06-installed}{wait 12}{Esc}y{wait 2}5{Enter}{F2}{snap 07-installed-slidesets}{Enter}{Esc}{snap 08-quit}y' \
    "./$program"
echo "No display: $program ran headless on a tour of the menu and the installer."
echo "Its screens are in $demo/snaps (PNG pictures and their text), for example:"
echo
sed -n '21,29p' snaps/07-installed-slidesets.txt
echo
echo "The control database the installer wrote: $demo/QVL_CTRL.DTA ($(wc -c < QVL_CTRL.DTA) bytes)"
echo "Run 'make demo' with a display (or under xvfb-run) to use the programs in a window."
