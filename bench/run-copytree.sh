#!/usr/bin/env bash
# CopyFolderTo's tree copy against its floors (bench/copytree_bench.cpp), in a
# cloned prefix of the build's template, with the machine's load before and
# after. Writes its table to bench/results/copytree-<arch>.txt.
# usage: bench/run-copytree.sh [win32|win64] [rounds]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
arch=${1:-win64} rounds=${2:-9}
build="$top/build/mingw"
[ -f "$build/bench/copytree_bench.exe" ] || "$top/scripts/build.sh"
. "$top/bench/wine-session.sh"
bench_session "$arch" "$build/wine/template-$arch" qxcopytree
cp "$build/bench/copytree_bench.exe" "$work/"
wineboot >/dev/null 2>&1 || true
before=$(cut -d' ' -f1-3 /proc/loadavg)
wine "$work/copytree_bench.exe" --rounds="$rounds" '--folder=C:\qx_copytree_bench' | tr -d '\r' >"$work/out.txt"
after=$(cut -d' ' -f1-3 /proc/loadavg)
mkdir -p "$top/bench/results"
{
  echo "CopyFolderTo's CopyTree against its floors, $(date -u +%Y-%m-%d), $(wine --version 2>/dev/null), $arch prefix"
  echo "load averages (1, 5, 15 min) on $(nproc) CPUs: $before before, $after after"
  cat "$work/out.txt"
} | tee "$top/bench/results/copytree-$arch.txt"
