#!/usr/bin/env bash
# Start-up of real setups, measured from outside by window_bench from just
# before the setup's process starts to its first drawn frame on the screen,
# in one Wine prefix under one Xvfb display, the kinds alternating round by
# round:
#   install  Init and ShowInstall: the plug-in's installer window
#   mui2     a stock NSIS MUI2 welcome page, the peer
#   initbox  Init, then a plain NSIS message box
#   box      the same message box alone
#   uninst   an uninstaller's Init and ShowUnInstall: the plug-in's uninstaller window
#   unmui2   a stock NSIS MUI2 uninstaller confirm page, its peer
# (both uninstallers run in place, with _?=, so that each is one process)
# Not part of the test run; writes its table, with the DLL sizes, to
# bench/results/window-<arch>.txt.
# usage: bench/run-window.sh [win32|win64] [rounds]
# QX_BENCH_DIST=<folder> measures the DLLs of another build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-win32} rounds=${2:-15}
dist=${QX_BENCH_DIST:-$top/dist}
build="$top/build/mingw"
[ -f "$build/bench/window_bench.exe" ] || "$top/scripts/build.sh"
. "$top/bench/wine-session.sh"
bench_session "$arch" "$build/wine/template-$arch" qxbench

nsis=(makensis -V2 -INPUTCHARSET UTF8 -DPLUGIN_DIR="$dist" -X"!addincludedir $top/nsis")
"${nsis[@]}" -DOUT_FILE="$work/install.exe" "$top/bench/window_install.nsi" >/dev/null
"${nsis[@]}" -DOUT_FILE="$work/mui2.exe" "$top/bench/window_welcome.nsi" >/dev/null
"${nsis[@]}" -DOUT_FILE="$work/initbox.exe" -DWITH_PLUGIN "$top/bench/window_box.nsi" >/dev/null
"${nsis[@]}" -DOUT_FILE="$work/box.exe" "$top/bench/window_box.nsi" >/dev/null
"${nsis[@]}" -DOUT_FILE="$work/uninst-writer.exe" -DWITH_PLUGIN -DUNINST_FILE='$EXEDIR\uninst.exe' \
  "$top/bench/window_uninstall.nsi" >/dev/null
"${nsis[@]}" -DOUT_FILE="$work/unmui2-writer.exe" -DUNINST_FILE='$EXEDIR\unmui2.exe' \
  "$top/bench/window_uninstall.nsi" >/dev/null
cp "$build/bench/window_bench.exe" "$work/"
wineboot >/dev/null 2>&1 || true
wine "$work/uninst-writer.exe" /S
wine "$work/unmui2-writer.exe" /S
here=$(winepath -w "$work" 2>/dev/null)

kinds=(install mui2 initbox box uninst unmui2)
run() {
  case $1 in
    uninst|unmui2) wine "$work/window_bench.exe" "$work/$1.exe" "_?=$here" | tr -d '\r' ;;
    *) wine "$work/window_bench.exe" "$work/$1.exe" | tr -d '\r' ;;
  esac
}
# One warm-up run of each, so that none pays for first use of the prefix.
for kind in "${kinds[@]}"; do run "$kind" >/dev/null || true; done

before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A start win kib
for r in $(seq "$rounds"); do
  for kind in "${kinds[@]}"; do
    line=$(run "$kind") || { echo "round $r $kind: no frame"; continue; }
    echo "round $r $kind: $line"
    start[$kind]+="$(echo "$line" | sed -n 's/.*start_to_frame_ms=\([0-9.]*\).*/\1/p') "
    win[$kind]+="$(echo "$line" | sed -n 's/.*window_to_frame_ms=\([0-9.]*\).*/\1/p') "
    kib[$kind]+="$(echo "$line" | sed -n 's/.*peak_ws_kib=\([0-9]*\).*/\1/p') "
  done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{a[NR]=$1} END {print (NR ? a[int((NR+1)/2)] : 0)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
diff_ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%+.1f", a - b }'; }
declare -A m w k
for kind in "${kinds[@]}"; do
  m[$kind]=$(echo "${start[$kind]:-}" | median)
  w[$kind]=$(echo "${win[$kind]:-}" | median)
  k[$kind]=$(echo "${kib[$kind]:-}" | median)
done

mkdir -p "$top/bench/results"
out="$top/bench/results/window-$arch.txt"
{
  echo "setup start-up, $(date -u +%Y-%m-%d), $(wine --version 2>/dev/null), $arch prefix, Xvfb, medians of $rounds rounds"
  echo "load averages (1, 5, 15 min) on $(nproc) CPUs: $before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
  echo "measured from outside: just before the setup's process is created -> its largest window shows a drawn frame"
  echo "(window -> frame: from the process's first top-level window); peak working set half a second later"
  echo
  printf "%-30s %12s %12s %8s\n" "" "installer" "MUI2 page" "ratio"
  printf "%-30s %12s %12s %8s\n" "setup start to first frame, ms" "${m[install]}" "${m[mui2]}" "$(ratio "${m[install]}" "${m[mui2]}")"
  printf "%-30s %12s %12s %8s\n" "window to first frame, ms" "${w[install]}" "${w[mui2]}" "$(ratio "${w[install]}" "${w[mui2]}")"
  printf "%-30s %12s %12s %8s\n" "peak working set, KiB" "${k[install]}" "${k[mui2]}" "$(ratio "${k[install]}" "${k[mui2]}")"
  echo
  printf "%-30s %12s %12s %8s\n" "" "uninstaller" "MUI2 page" "ratio"
  printf "%-30s %12s %12s %8s\n" "setup start to first frame, ms" "${m[uninst]}" "${m[unmui2]}" "$(ratio "${m[uninst]}" "${m[unmui2]}")"
  printf "%-30s %12s %12s %8s\n" "window to first frame, ms" "${w[uninst]}" "${w[unmui2]}" "$(ratio "${w[uninst]}" "${w[unmui2]}")"
  printf "%-30s %12s %12s %8s\n" "peak working set, KiB" "${k[uninst]}" "${k[unmui2]}" "$(ratio "${k[uninst]}" "${k[unmui2]}")"
  echo
  printf "%-30s %12s %12s %8s\n" "" "Init + box" "box alone" "Init adds"
  printf "%-30s %12s %12s %8s\n" "setup start to first frame, ms" "${m[initbox]}" "${m[box]}" "$(diff_ms "${m[initbox]}" "${m[box]}")"
  echo
  echo "ratio = ours / MUI2 page (below 1: ours is faster or smaller)"
  for dll in "$dist"/*.dll; do printf "%-30s %12s bytes\n" "$(basename "$dll")" "$(stat -c %s "$dll")"; done
} | tee "$out"
