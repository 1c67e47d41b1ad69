#!/usr/bin/env bash
# Builds the deliverables twice, from copies of the working tree in two folders
# of different names and depths (one build with Makefiles, one with Ninja), and
# compares them byte for byte.
# usage: check-reproducible.sh WORK_DIR [JOBS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$1
jobs=${2:-4}
unset MAKEFLAGS MFLAGS
rm -rf "$work"
a="$work/a/src"
b="$work/second-build/source-tree"
deps=$(readlink -f "$top/.deps")

copy_tree() {
  mkdir -p "$1"
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # What git tracks or would track, as it is in the working tree.
    (cd "$top" && git ls-files -z -co --exclude-standard | while IFS= read -r -d '' f; do
       [ -e "$f" ] && printf '%s\0' "$f"; done | xargs -0 cp --parents -P -t "$1")
  else
    tar -C "$top" --exclude=./build --exclude='./build*' --exclude=./dist --exclude=./.deps -cf - . | tar -C "$1" -xf -
  fi
  ln -s "$deps" "$1/.deps"
}

build() {  # source dir, build dir, generator
  cmake -S "$1" -B "$2" -G "$3" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$2" -j"$jobs" --target QXWidgetPlugin ImeCfgRelay example_setup >"$2.log" 2>&1 ||
    { tail -n 30 "$2.log"; echo "check-reproducible: the build in $1 failed" >&2; exit 1; }
}

copy_tree "$a"
copy_tree "$b"
# The second copy's files carry other times: no file time may reach an output.
find "$b" -path "$b/.deps" -prune -o -exec touch -h -d '2001-02-03 04:05:06' {} +
build "$a" "$a/build" "Unix Makefiles"
build "$b" "$b/out" Ninja

status=0
for f in QXWidgetPlugin.dll ImeCfgRelay.dll VelkImeSetup-example.exe; do
  if cmp -s "$a/dist/$f" "$b/dist/$f"; then
    echo "$f: identical ($(stat -c %s "$a/dist/$f") bytes, sha256 $(sha256sum <"$a/dist/$f" | cut -c1-16))"
  else
    echo "$f: $(cmp -l "$a/dist/$f" "$b/dist/$f" 2>/dev/null | wc -l) bytes differ"
    status=1
  fi
done
exit $status
