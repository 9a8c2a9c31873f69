#!/bin/sh
# The window's costs, measured as a user meets them: a private Xvfb, the
# installer's name prompt waiting for a key (its cursor drawn anew on every
# poll), the task menu waiting for a key, the echo program polling the
# keyboard in a loop, the menu's main menu, a catalogue page, the guide
# pager and the viewer after a beep. For each: CPU over 10 s (the run time of all its
# threads in /proc/PID/task/*/schedstat, to the nanosecond; utime+stime in
# /proc/PID/stat count whole 10 ms ticks), context switches a second, peak
# memory (VmHWM) and threads. Usage: scripts/window-figures.sh [BUILD_DIR]
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${QVL_FIGURE_SECONDS:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/qvl-figures.XXXXXX")
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY

nanoseconds() { cat /proc/"$1"/task/*/schedstat | awk '{ n += $1 } END { printf "%d", n }'; }
switches() {
    cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ { n += $2 } END { print n }'
}
field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

measure() {  # label program keys [seconds to settle]
    dir="$work/$1"
    mkdir -p "$dir"
    # The programs with their data files, as make demo lays them out.
    cp "$build"/bin/*.EXE "$build"/bin/*.QPL "$build"/bin/*.CAT "$build"/package/manual.asc "$dir"/ 2>/dev/null || true
    "$build/bin/mkslideset" "$dir" >/dev/null
    (cd "$dir" && QVL_DISPLAY=window SDL_AUDIODRIVER=dummy QVL_KEYS="$3" exec "$2") >/dev/null 2>&1 &
    pid=$!
    sleep "${4:-2}"
    t0=$(nanoseconds $pid); s0=$(switches $pid)
    sleep "$seconds"
    t1=$(nanoseconds $pid); s1=$(switches $pid)
    awk -v label="$1" -v t="$((t1 - t0))" -v s="$((s1 - s0))" \
        -v n="$seconds" -v peak="$(field $pid VmHWM)" -v threads="$(field $pid Threads)" 'BEGIN {
        printf "%-24s CPU %6.3f%%  switches/s %7.1f  peak %6.1f MiB  threads %s\n",
            label, t / 1e7 / n, s / n, peak / 1024, threads }'
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
}

measure "installer name prompt" "$build/bin/SLIDEINS.EXE" "{Enter}"
measure "installer task menu" "$build/bin/SLIDEINS.EXE" ""
measure "echo polling" "$build/tests/qvl_echo" ""
[ -x "$build/bin/QVLMENU.EXE" ] && measure "menu main menu" "$build/bin/QVLMENU.EXE" "" 8
[ -x "$build/bin/KORVAN.EXE" ] && measure "catalogue page" "$build/bin/KORVAN.EXE" "{Enter}{Enter}" 8
[ -x "$build/bin/QVLman.EXE" ] && measure "guide pager" "$build/bin/QVLman.EXE" "" 3
# With no slideset installed the viewer beeps and waits for a key.
[ -x "$build/bin/QVLVIEW.EXE" ] && measure "viewer after its beep" "$build/bin/QVLVIEW.EXE" "" 4
exit 0
