#!/usr/bin/env bash
# Fails when a deliverable's link map shows the C++ runtime's stream or locale
# code (most of a DLL's size, and nothing in the DLLs uses it), or the pthread
# library's thread code (runtime/thread_runtime.cpp stands in for its users),
# or when the start-up code's lookup of the shared runtime DLL is the system's
# (runtime/unwind_tables.cpp answers it).
# usage: check-runtime.sh <link map>...
set -euo pipefail
banned='^((cxx11-)?w?locale(-inst|_init)?|localename|ios(_init|-inst)?|w?(f|s|i|o|io)stream-inst|w?streambuf-inst|globals_io)\.o$'
status=0
for map in "$@"; do
  [ -s "$map" ] || { echo "no link map $map"; status=1; continue; }
  # Members pulled from the static C++ runtime, one name a line.
  members=$(sed -n 's/^[^ ]*libstdc++\.a(\([^)]*\)).*/\1/p' "$map" | sort -u)
  # A map that names no runtime member at all is not one this check can read.
  echo "$members" | grep -qx 'eh_personality.o' || { echo "$map: no C++ runtime members found"; status=1; continue; }
  found=$(echo "$members" | grep -E "$banned" || true)
  if [ -n "$found" ]; then
    echo "$(basename "$map"): stream or locale code linked in:" $found
    status=1
  fi
  threads=$(sed -n 's/^[^ ]*libpthread\.a(\([^)]*\)).*/\1/p' "$map" | sort -u | grep -E -- '-(thread|cond|rwlock)\.o$' || true)
  if [ -n "$threads" ]; then
    echo "$(basename "$map"): pthread thread code linked in:" $threads
    status=1
  fi
  if ! grep -A1 -F '.rdata$__imp__GetModuleHandleA' "$map" | grep -q 'unwind_tables\.cpp\.obj'; then
    echo "$(basename "$map"): the start-up code asks the system for the shared runtime DLL"
    status=1
  fi
done
exit $status
