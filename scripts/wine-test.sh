#!/usr/bin/env bash
# Runs one test executable under Wine in a fresh clone of a template prefix.
# usage: wine-test.sh <win32|win64> <ui|noui> <template> <exe> [args...]
set -uo pipefail
arch=$1 ui=$2 template=$3 exe=$4; shift 4
here=$(cd "$(dirname "$0")" && pwd)
[ -f "$template/.ready" ] || "$here/wine-template.sh" "$template" "$arch" || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/qxwine.XXXXXX")
xpid=""
cleanup() {
  WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

/usr/bin/python3 "$here/clone-prefix.py" "$template" "$work/prefix" || exit 1
export WINEPREFIX="$work/prefix" WINEARCH="$arch" WINEDEBUG="${WINEDEBUG:--all}" LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export QX_ARCH="$arch"
# A second fixed drive, D:, private to this run.
mkdir -p "$work/drive_d"
ln -sfn "$work/drive_d" "$WINEPREFIX/dosdevices/d:"
# QX_WINE_DPI: the display scale of this run (Wine reads the user's LogPixels
# when a process starts; set after the drives, which the
# server reads when it starts).
if [ -n "${QX_WINE_DPI:-}" ]; then
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$QX_WINE_DPI" /f >/dev/null 2>&1 || exit 1
fi
unset DISPLAY
if [ "$ui" = ui ]; then
  Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
  xpid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "wine-test: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
fi
mkdir -p "${QX_SCREENS:-/tmp}" 2>/dev/null
wine "$exe" "$@" 2>&1 | tee "$work/output"
rc=${PIPESTATUS[0]}
# Wine can answer 0 for a program that died of an unhandled exception (a stack
# overflow, for one): a test program that started tests must also have finished them.
if [ "$rc" = 0 ] && grep -q '^\[==========\] Running' "$work/output" &&
   ! grep -q '^\[==========\] .* ran\.' "$work/output"; then
  echo "wine-test: $(basename "$exe") ended before its tests finished" >&2
  rc=1
fi
exit $rc
