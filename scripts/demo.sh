#!/bin/sh
# Lays out a fresh demo directory under the build directory (the programs,
# a demo slideset) and starts the newest program there.
set -eu
build="${1:-build}"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo"
cp "$build"/bin/*.EXE "$demo"/ 2>/dev/null || true
if [ -x "$build/bin/mkslideset" ]; then
    "$build/bin/mkslideset" "$demo"
fi
cd "$demo"
for program in QVLMENU.EXE SLIDEINS.EXE KORVAN.EXE; do
    if [ -x "$program" ]; then
        echo "Starting $program in $demo"
        exec "./$program"
    fi
done
echo "No program has been built yet." >&2
exit 1
