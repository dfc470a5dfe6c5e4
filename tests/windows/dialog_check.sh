#!/usr/bin/env bash
# The Windows launcher under Wine 8: builds tests/windows/launcher.cpp with
# the dialog and its resources (mingw-w64), runs it in a Wine virtual
# desktop and on a bare X display, types keys into the dialog and checks
# what the dialog held and what the launcher returned.
# Usage: tests/windows/dialog_check.sh [FOLDER]  (the build and the Wine
# prefix go there and stay; by default a temporary folder, removed after). Needs g++-mingw-w64-x86-64-posix,
# wine64, xvfb, xdotool, x11-utils, fonts-wine.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
if [ $# -gt 0 ]; then
    work=$1
    mkdir -p "$work"
    scratch=
else
    work=$(mktemp -d)
    scratch=$work  # removed at the end (the prefix takes about 700 MB)
fi
# shellcheck source-path=SCRIPTDIR source=wine.sh
. "$here/wine.sh"

cxx="x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -I$root/src"
if ! x86_64-w64-mingw32-windres -I "$root/src/windows" "$root/src/windows/dialog.rc" \
        -O coff -o "$work/dialog.res.o" ||
    ! $cxx -static -o "$work/launcher.exe" "$here/launcher.cpp" "$root/src/windows/dialog.cpp" \
        "$root/src/launcher.cpp" "$work/dialog.res.o" -lcomctl32; then
    echo "FAIL: build"
    exit 1
fi
imports=$(x86_64-w64-mingw32-objdump -p "$work/launcher.exe" | sed -n 's/.*DLL Name: //p' |
          LC_ALL=C sort | tr '\n' ' ')
failures=0
runs=0
expect() {  # expect WHAT EXPECTED ACTUAL
    if [ "$2" != "$3" ]; then
        printf 'FAIL: %s: expected [%s], got [%s]\n%s\n' "$1" "$2" "$3" "${out:-}"
        failures=$((failures + 1))
    fi
}
expect "imports only system DLLs" "COMCTL32.dll KERNEL32.dll USER32.dll msvcrt.dll " "$imports"

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wine_stop; kill $xvfb; [ -z "$scratch" ] || rm -rf "$scratch"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$work/display")"
export DISPLAY

# launch ARG... -- KEY...: runs the probe, types the keys once the dialog is
# described ("close" clicks the close box instead), sets $out and $status.
launch() {
    runs=$((runs + 1))
    local args=() log="$work/run$runs.txt"
    rm -f "$log"
    while [ "$1" != -- ]; do args+=("$1"); shift; done
    shift
    (cd "$work" && wine_run launcher.exe "${args[@]}" >"$log" 2>&1; echo "status $?" >>"$log") &
    if [ $# -gt 0 ]; then
        for _ in $(seq 300); do grep -qs '^selected' "$log" && break; sleep 0.1; done
        if [ "$1" = close ]; then wine_close 'Velk demo launcher'; else wine_keys 'Velk demo launcher' "$@"; fi
    fi
    wait $!
    out=$(tr -d '\r' <"$log")
    status=$(sed -n 's/^status //p' <<<"$out")
}
line() { sed -n "s/^$1 //p" <<<"$out"; }

wine_prefix "$work/prefix" 1280x1024 || { echo "FAIL: no Wine prefix"; exit 1; }
launch -- Return
listed=$(line listed)
expect "items shown in the order listed" "$listed" "$(line items)"
# Wine's desktop offers several sizes at 32 bits, 640 by 400 among them.
index=$(tr '|' '\n' <<<"$listed" | grep -n -x '640 \* 400' | cut -d: -f1)
next=$(tr '|' '\n' <<<"$listed" | sed -n "$((index + 1))p" | sed 's/ \* / /')
expect "640 * 400 preselected, box clear" "$((index - 1)) 0" "$(line selected | sed 's/ box//')"
expect "Return" "1 640 400 windowed 1 options 0 0 0 | 1" "$(line result) | $status"
launch -- Escape
expect "Escape leaves the record" "0 640 400 windowed 1 options 1 0 0 | 0" "$(line result) | $status"
launch -- Tab Tab Down Return
expect "Down in the list picks the next size" "1 $next windowed 1" "$(line result | cut -d' ' -f1-5)"
launch -- Tab Tab Tab space Return
expect "checking the box" "1 640 400 windowed 0" "$(line result | cut -d' ' -f1-5)"
launch 1024 768 0 -- Tab Tab Tab space Tab Return
expect "box starts checked; clearing it" "1 1024 768 windowed 1" "$(line result | cut -d' ' -f1-5)"
launch -- close
expect "close box" "0 | 0" "$(line result | cut -d' ' -f1) | $status"
launch 800 600 0 foreign --
expect "no template: -1, record kept" "-1 800 600 windowed 0 options 1 0 0 | 255" "$(line result) | $status"

# On the bare display (one size) nothing matches 640 by 400.
wine_desktop none
launch -- Return
expect "bare display: nothing preselected" "-1 0" "$(line selected | sed 's/ box//')"
expect "bare display: Return keeps the size" "1 640 400 windowed 1" "$(line result | cut -d' ' -f1-5)"
size=$(line listed | sed 's/|.*//; s/ \* / /')
launch -- Tab Tab Down Return
expect "bare display: Down picks the first size" "1 $size" "$(line result | cut -d' ' -f1-3)"

[ "$failures" -eq 0 ] && echo "dialog_check: all passed" || echo "dialog_check: $failures failed"
[ "$failures" -eq 0 ]
