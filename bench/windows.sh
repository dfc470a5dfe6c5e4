#!/usr/bin/env bash
# The Windows capture tool's scene benchmark under Wine against the native
# one, in one run on one X display (both draw in a hidden window through
# Mesa's llvmpipe: Wine's opengl32 hands the Windows program's calls to
# it): each pass's median milliseconds and the ratio, Windows / native.
# Prints a table; times nothing in a test. Run it under an X server
# (xvfb-run -a works); each side runs --runs times, alternating, and the
# medians of those are compared.
#
#   bench/windows.sh [BUILD] [--size WxH] [--frames N] [--runs N]
set -euo pipefail
usage() { sed -n 's/^# \{0,1\}//; 2,/^set -euo/p' "$0" | sed '$d'; }
build=build size=640x400 frames=20 runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --size) size=$2; shift 2 ;;
    --frames) frames=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -*) echo "bench-windows: unknown option '$1' (see --help)" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
[ -n "${DISPLAY:-}" ] || { echo "bench-windows: needs an X display (run it under xvfb-run -a)" >&2; exit 1; }
build=$(cd "$build" && pwd)
exe=$build/windows-obj/bin/tidewane-capture.exe
[ -f "$exe" ] || { echo "bench-windows: no $exe: run make windows first" >&2; exit 1; }
export WINEPREFIX=$build/windows-obj/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median milliseconds of each pass, "pass ms" a line, from a benchmark's table.
passes() { awk -F'|' '/^\| [a-z]/ && $3 ~ /[0-9]/ { gsub(/ +$|^ +/, "", $2); gsub(/ /, "", $3); print $2 "\t" $3 }'; }
args=(--bench --size "$size" --frames "$frames" --archive "$build/tidewane.velk")
for run in $(seq "$runs"); do
  echo "bench-windows: run $run of $runs: native" >&2
  "$build/tidewane-capture" "${args[@]}" 2>/dev/null | passes > "$work/native-$run"
  echo "bench-windows: run $run of $runs: Windows under Wine" >&2
  /usr/lib/wine/wine64 "$exe" "${args[@]}" 2>/dev/null | tr -d '\r' | passes > "$work/windows-$run"
done
/usr/lib/wine/wineserver -w

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "tidewane-capture --bench at $size, $frames frames a pass, medians of $runs runs (hidden windows, Mesa llvmpipe)"
echo
echo "| pass | native ms | Windows under Wine ms | Windows / native | goal |"
echo "|---|---:|---:|---:|---:|"
cut -f1 "$work/native-1" | while read -r pass; do
  n=$(cat "$work"/native-* | awk -F'\t' -v p="$pass" '$1 == p { print $2 }' | median)
  w=$(cat "$work"/windows-* | awk -F'\t' -v p="$pass" '$1 == p { print $2 }' | median)
  echo "| $pass | $n | $w | $(awk -v a="$w" -v b="$n" 'BEGIN { printf "%.3f", a / b }') | ≤ 1.05 |"
done
