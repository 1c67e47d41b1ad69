#!/usr/bin/env bash
# Builds the deliverables into dist/ (and the example installer, where present).
# The options are the "mingw" preset's (CMakePresets.json).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/bootstrap.sh"
cd "$top"
cmake --preset mingw >/dev/null
cmake --build --preset mingw -j"$(nproc)" "$@"
