#!/usr/bin/env bash
# Native (Linux, clang) build of the portable parsers under ASan + UBSan, and a
# bounded libFuzzer run of each target. The targets run side by side, as many
# at a time as there are cores, each for the same fuzzing time as alone.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/native"
secs=${QX_FUZZ_SECONDS:-20}
jobs=${QX_FUZZ_JOBS:-$(nproc)}
(cd "$top" && cmake --preset native >/dev/null && cmake --build --preset native -j"$(nproc)" >/dev/null)

# Runs one target; its verdict goes to <name>.result, its output to <name>.log.
fuzz_one() {
  local f=$1 name corpus seeds
  name=$(basename "$f")
  corpus="$build/corpus/$name"; mkdir -p "$corpus"
  seeds="$top/fuzz/seeds/${name#fuzz_}"
  local args=("$corpus"); [ -d "$seeds" ] && args+=("$seeds")
  if "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "${args[@]}" >"$build/$name.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -Eo 'Done [0-9]+ runs' "$build/$name.log" | tail -n1))" >"$build/$name.result"
  else
    echo "fuzz $name: FAILED (see $build/$name.log)" >"$build/$name.result"
  fi
}

targets=()
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] && targets+=("$f")
done
running=0
for f in "${targets[@]}"; do
  rm -f "$build/$(basename "$f").result"
  fuzz_one "$f" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

status=0
for f in "${targets[@]}"; do
  name=$(basename "$f")
  if [ -f "$build/$name.result" ]; then cat "$build/$name.result"; else echo "fuzz $name: FAILED (no result)"; fi
  if ! grep -q ': ok ' "$build/$name.result" 2>/dev/null; then
    tail -n 30 "$build/$name.log"; status=1
  fi
done
exit $status
