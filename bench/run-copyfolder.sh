#!/usr/bin/env bash
# Times the plug-in's CopyFolderTo against the installer's own CopyFiles on the
# same tree (5,000 small files, 50 larger ones), in real installers, under one
# Wine prefix: a cold copy into a missing target, then again over the unchanged
# copy. Not part of the test run; writes its table to bench/results/copyfolder-<arch>.txt.
# usage: bench/run-copyfolder.sh [win32|win64] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-win64} rounds=${2:-3}
build="$top/build/mingw"
dll="$top/dist/QXWidgetPlugin.dll"
[ -f "$dll" ] || "$top/scripts/build.sh"
template="$build/wine/template-$arch"
"$top/scripts/wine-template.sh" "$template" "$arch"

work=$(mktemp -d "${TMPDIR:-/tmp}/qxbench.XXXXXX")
cleanup() { WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT INT TERM
python3 "$top/scripts/clone-prefix.py" "$template" "$work/prefix"
export WINEPREFIX="$work/prefix" WINEARCH="$arch" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY

drive="$work/prefix/drive_c"
mkdir -p "$drive/bench" "$work/plugins/x86-unicode"
cp "$dll" "$work/plugins/x86-unicode/"

# The tree: 50 folders of 100 small files (0.5-4 KiB) each, 50 files of 1 MiB.
python3 - "$drive/bench/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(6)
for d in range(50):
    sub = os.path.join(root, "group%02d" % d, "inner")
    os.makedirs(sub, exist_ok=True)
    for f in range(100):
        with open(os.path.join(sub, "small%03d.dat" % f), "wb") as out:
            out.write(rnd.randbytes(rnd.randint(512, 4096)))
big = os.path.join(root, "large")
os.makedirs(big, exist_ok=True)
for f in range(50):
    with open(os.path.join(big, "large%02d.bin" % f), "wb") as out:
        out.write(rnd.randbytes(1 << 20))
PY

for kind in plugin nsis; do
  makensis -V2 -INPUTCHARSET UTF8 -X"!addplugindir /x86-unicode $work/plugins/x86-unicode" \
    -DPLUGIN_DIR="$work/plugins/x86-unicode" -DOUT_FILE="$work/$kind.exe" \
    -DSRC='C:\bench\src' -DDST="C:\\bench\\dst_$kind" -DRESULT="C:\\bench\\ms_$kind.txt" \
    "$top/bench/copyfolder_$kind.nsi" >/dev/null
done
wineboot >/dev/null 2>&1 || true

# One run: prints "<ms inside the installer> <files written>".
run() {
  local kind=$1 dst="$drive/bench/dst_$1"
  touch "$work/before"; sleep 1
  rm -f "$drive/bench/ms_$kind.txt"
  wine "$work/$kind.exe" /S
  local written
  written=$(find "$dst" -type f -cnewer "$work/before" | wc -l)
  echo "$(cat "$drive/bench/ms_$kind.txt") $written"
}

declare -A total
for r in $(seq "$rounds"); do
  for kind in plugin nsis; do
    rm -rf "$drive/bench/dst_$kind"
    read -r ms n < <(run "$kind")
    diff -r "$drive/bench/src" "$drive/bench/dst_$kind" >/dev/null || { echo "bench: $kind copy differs" >&2; exit 1; }
    echo "round $r $kind cold: $ms ms, $n files written"
    total[$kind,cold]+="$ms "
    read -r ms n < <(run "$kind")
    echo "round $r $kind unchanged: $ms ms, $n files written"
    total[$kind,warm]+="$ms "
    total[$kind,warmfiles]=$n
  done
done

median() { tr ' ' '\n' | sed '/^$/d' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pc=$(echo "${total[plugin,cold]}" | median) nc=$(echo "${total[nsis,cold]}" | median)
pw=$(echo "${total[plugin,warm]}" | median) nw=$(echo "${total[nsis,warm]}" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }

mkdir -p "$top/bench/results"
out="$top/bench/results/copyfolder-$arch.txt"
{
  echo "CopyFolderTo against CopyFiles, $(date -u +%Y-%m-%d), Wine $(wine --version 2>/dev/null), $arch prefix"
  echo "tree: 5000 files of 0.5-4 KiB in 50 folders two levels deep, 50 files of 1 MiB; medians of $rounds rounds, ms measured inside the installer"
  echo "(the page cache is warm: 'cold' means a missing target, not a cold disk)"
  echo
  printf "%-26s %12s %12s %10s\n" "" "CopyFolderTo" "CopyFiles" "ratio"
  printf "%-26s %12s %12s %10s\n" "cold (target missing)" "$pc" "$nc" "$(ratio "$pc" "$nc")"
  printf "%-26s %12s %12s %10s\n" "again, unchanged" "$pw" "$nw" "$(ratio "$pw" "$nw")"
  printf "%-26s %12s %12s\n" "files written, unchanged" "${total[plugin,warmfiles]}" "${total[nsis,warmfiles]}"
  echo
  echo "ratio = CopyFolderTo time / CopyFiles time (below 1: the plug-in is faster)"
} | tee "$out"
