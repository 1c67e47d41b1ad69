#!/usr/bin/env bash
# Native (Linux, clang) build of the portable parsers under ASan + UBSan, and a
# bounded libFuzzer run of each target.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/native"
secs=${QX_FUZZ_SECONDS:-20}
cmake -S "$top" -B "$build" -DQX_NATIVE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
status=0
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="$build/corpus/$name"; mkdir -p "$corpus"
  seeds="$top/fuzz/seeds/${name#fuzz_}"
  args=("$corpus"); [ -d "$seeds" ] && args+=("$seeds")
  if "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "${args[@]}" >"$build/$name.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -Eo 'Done [0-9]+ runs' "$build/$name.log" | tail -n1))"
  else
    echo "fuzz $name: FAILED (see $build/$name.log)"; tail -n 30 "$build/$name.log"; status=1
  fi
done
exit $status
