#!/usr/bin/env bash
# Start-up of the installer skin's window against an NSIS MUI2 welcome page,
# both started and measured the same way by window_bench --drive, alternating,
# in one Wine prefix under one Xvfb display. Not part of the test run; writes
# its table to bench/results/window-<arch>.txt.
# usage: bench/run-window.sh [win32|win64] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-win32} rounds=${2:-7}
build="$top/build/mingw"
[ -f "$build/bench/window_bench.exe" ] || "$top/scripts/build.sh"
template="$build/wine/template-$arch"
"$top/scripts/wine-template.sh" "$template" "$arch"

work=$(mktemp -d "${TMPDIR:-/tmp}/qxbench.XXXXXX")
xpid=""
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
python3 "$top/scripts/clone-prefix.py" "$template" "$work/prefix"
export WINEPREFIX="$work/prefix" WINEARCH="$arch" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xpid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

makensis -V2 -INPUTCHARSET UTF8 -DOUT_FILE="$work/welcome.exe" "$top/bench/window_welcome.nsi" >/dev/null
cp "$build/bench/window_bench.exe" "$top/dist/QXWidgetPlugin.dll" "$work/"
wineboot >/dev/null 2>&1 || true
# One warm-up run of each, so that neither pays for first use of the prefix.
wine "$work/window_bench.exe" --drive "$work/window_bench.exe" --show "$work/QXWidgetPlugin.dll" >/dev/null || true
wine "$work/window_bench.exe" --drive "$work/welcome.exe" >/dev/null || true

declare -A ms kib
for r in $(seq "$rounds"); do
  for kind in skin mui2; do
    if [ $kind = skin ]; then
      line=$(wine "$work/window_bench.exe" --drive "$work/window_bench.exe" --show "$work/QXWidgetPlugin.dll" | tr -d '\r')
    else
      line=$(wine "$work/window_bench.exe" --drive "$work/welcome.exe" | tr -d '\r')
    fi
    echo "round $r $kind: $line"
    ms[$kind]+="$(echo "$line" | sed -n 's/.*create_to_frame_ms=\([0-9.]*\).*/\1/p') "
    kib[$kind]+="$(echo "$line" | sed -n 's/.*peak_ws_kib=\([0-9]*\).*/\1/p') "
  done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
sm=$(echo "${ms[skin]}" | median) nm=$(echo "${ms[mui2]}" | median)
sk=$(echo "${kib[skin]}" | median) nk=$(echo "${kib[mui2]}" | median)

mkdir -p "$top/bench/results"
out="$top/bench/results/window-$arch.txt"
{
  echo "installer skin window against an NSIS MUI2 welcome page, $(date -u +%Y-%m-%d), $(wine --version 2>/dev/null), $arch prefix, Xvfb"
  echo "measured from outside: first top-level window of the process -> its rectangle on screen shows a drawn frame;"
  echo "peak working set of the whole process half a second later; medians of $rounds rounds"
  echo
  printf "%-28s %12s %12s %8s\n" "" "skin window" "MUI2 page" "ratio"
  printf "%-28s %12s %12s %8s\n" "window to first frame, ms" "$sm" "$nm" "$(ratio "$sm" "$nm")"
  printf "%-28s %12s %12s %8s\n" "peak working set, KiB" "$sk" "$nk" "$(ratio "$sk" "$nk")"
  echo
  echo "ratio = skin window / MUI2 page (below 1: the skin window is faster or smaller)"
} | tee "$out"
