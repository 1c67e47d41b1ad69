#!/usr/bin/env bash
# Fails when a deliverable imports anything but Windows system DLLs.
set -euo pipefail
dist=$1
allowed='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|comctl32|comdlg32|msimg32|imm32|version|uxtheme|msvcrt|ws2_32|riched20|msftedit|psapi|userenv|uuid)\.dll$'
status=0
found=0
for dll in "$dist"/*.dll; do
  [ -e "$dll" ] || continue
  found=1
  while read -r name; do
    if ! echo "$name" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
      echo "$(basename "$dll") imports $name"; status=1
    fi
  done < <(i686-w64-mingw32-objdump -p "$dll" | awk '/DLL Name:/ {print $3}')
done
[ $found = 1 ] || { echo "no DLL in $dist"; exit 1; }
exit $status
