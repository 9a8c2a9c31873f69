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
cp "$build"/bin/*.EXE "$demo"/ 2>/dev/null || true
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

# No display: the installer's tour, headless. Each {snap} is one screen.
mkdir -p snaps
QVL_DISPLAY=headless QVL_SNAP_DIR=snaps QVL_TRACE=snaps/trace.log QVL_KEYS='{snap 1-task-menu}?{snap 2-help}x{Down}{Down}{Down}{Down}{Down}{Enter}{snap 3-report-on}{Up}{Up}{Up}{Up}{Up}{Enter}abc{snap 4-name-prompt}{Enter}{wait 3}{snap 5-installed}{wait 12}{snap 6-menu-again}{Esc}{snap 7-quit}y' \
    "./$program"
echo "No display: $program ran headless on a tour of the installer."
echo "Its screens are in $demo/snaps (PNG pictures and their text), for example:"
echo
sed -n '/^--$/q;p' snaps/5-installed.txt | sed 's/ *$//' | grep -v '^$'
echo
echo "The control database it wrote: $demo/QVL_CTRL.DTA ($(wc -c < QVL_CTRL.DTA) bytes)"
echo "Run 'make demo' with a display (or under xvfb-run) to use the programs in a window."
