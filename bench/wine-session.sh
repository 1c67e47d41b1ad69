# Sourced by the benchmarks: one cloned Wine prefix of the build's template
# under a private Xvfb display, both gone when the script ends.
# usage: bench_session <win32|win64> <template> <temp-name-prefix>; sets $work
bench_session() {
  local arch=$1 template=$2
  "$top/scripts/wine-template.sh" "$template" "$arch"
  work=$(mktemp -d "${TMPDIR:-/tmp}/$3.XXXXXX")
  xpid=""
  trap bench_cleanup EXIT INT TERM
  python3 "$top/scripts/clone-prefix.py" "$template" "$work/prefix"
  export WINEPREFIX="$work/prefix" WINEARCH="$arch" WINEDEBUG=-all LANG=C.UTF-8
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n1 "$work/display")"
}

bench_cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1 || true
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
