#!/usr/bin/env bash
# Where a setup's start-up time goes: builds the plug-in with start-up
# timestamps (-DQX_TRACE=ON, in build/trace), runs the real setup (Init and
# ShowInstall, or with "uninstall" an uninstaller's Init and ShowUnInstall)
# through window_bench, and prints the median time of each mark, in ms from
# just before the setup's process was created.
# usage: bench/trace-startup.sh [win32|win64] [rounds] [install|uninstall]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-win32} rounds=${2:-9} kind=${3:-install}
build="$top/build/mingw" trace="$top/build/trace"
[ -f "$build/bench/window_bench.exe" ] || "$top/scripts/build.sh"
cmake -S "$top" -B "$trace" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DQX_TRACE=ON -DQX_DIST="$trace/dist" >/dev/null
cmake --build "$trace" -j4 --target QXWidgetPlugin >/dev/null
. "$top/bench/wine-session.sh"
bench_session "$arch" "$build/wine/template-$arch" qxtrace

nsis=(makensis -V2 -INPUTCHARSET UTF8 -DPLUGIN_DIR="$trace/dist" -X"!addincludedir $top/nsis")
cp "$build/bench/window_bench.exe" "$work/"
wineboot >/dev/null 2>&1 || true
if [ "$kind" = uninstall ]; then
  # The uninstaller runs in place (_?=), not from the copy it would make.
  "${nsis[@]}" -DWITH_PLUGIN -DOUT_FILE="$work/writer.exe" -DUNINST_FILE='$EXEDIR\setup.exe' \
    "$top/bench/window_uninstall.nsi" >/dev/null
  wine "$work/writer.exe" /S
  target=("$work/setup.exe" "_?=$(winepath -w "$work")")
else
  "${nsis[@]}" -DOUT_FILE="$work/setup.exe" "$top/bench/window_install.nsi" >/dev/null
  target=("$work/setup.exe")
fi
export QX_TRACE_FILE="$(winepath -w "$work/trace.txt" 2>/dev/null)"
wine "$work/window_bench.exe" "${target[@]}" >/dev/null || true  # warm-up
for r in $(seq "$rounds"); do
  rm -f "$work/trace.txt"
  line=$(wine "$work/window_bench.exe" "${target[@]}" | tr -d '\r') || continue
  frame=$(echo "$line" | sed -n 's/.*start_to_frame_ms=\([0-9.]*\).*/\1/p')
  # Marks in order, a repeated one numbered (#2, #3 ...); the frame seen last.
  tr -d '\r' <"$work/trace.txt" | awk -v r="$r" '{ t=$1; $1=""; sub(/^ /,""); n[$0]++; k=$0 (n[$0]>1 ? " #" n[$0] : ""); print r "\t" t "\t" k }'
  printf '%s\t%s\t%s\n' "$r" "$frame" "first frame on screen (window_bench)"
done >"$work/all.tsv"
# Median per mark, in the order of the first round.
awk -F'\t' '{ if (!($3 in seen)) { seen[$3]=1; order[++n]=$3 } v[$3]=v[$3] " " $2 }
  END { for (i=1;i<=n;i++) print order[i] "\t" v[order[i]] }' "$work/all.tsv" |
while IFS=$'\t' read -r label values; do
  med=$(echo $values | tr ' ' '\n' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  printf '%9.1f  %s\n' "$med" "$label"
done | sort -n -s -k1,1
