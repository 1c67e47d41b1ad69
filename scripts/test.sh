#!/usr/bin/env bash
# Runs every test: the cross build's tests under Wine (32-bit and 64-bit
# prefixes, windows under Xvfb) and the native sanitizer and fuzz checks.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build.sh" || exit 1
jobs=${QX_TEST_JOBS:-$(nproc)}
status=0
(cd "$top" && ctest --preset mingw -j"$jobs" "$@") || status=1
"$top/scripts/native-checks.sh" || status=1
exit $status
