#!/usr/bin/env bash
# Makes a Wine prefix template once: booted, skin fonts mapped, no crash dialog.
set -euo pipefail
dir=$1 arch=$2
# A template made by an older version of this script is made again.
stamp=$(sha1sum "$0" | cut -d' ' -f1)
[ -f "$dir/.ready" ] && [ "$(cat "$dir/.ready")" = "$stamp" ] && exit 0
rm -rf "$dir"; mkdir -p "$(dirname "$dir")"
export WINEPREFIX="$dir" WINEARCH="$arch" WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
wineboot -i >/dev/null 2>&1
reg() { wine reg add "$@" /f >/dev/null 2>&1; }
for face in "微软雅黑" "Microsoft YaHei"; do
  reg 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei"
  reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' /v "$face" /t REG_SZ /d "WenQuanYi Micro Hei"
done
# Xvfb runs no window manager: without this, every destroyed captioned window
# waits two seconds for one to acknowledge the unmap.
reg 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N
# System dialogs (message boxes, the folder browser) fall back to the same
# font for Chinese text.
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI"; do
  reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei"
done
# A crash must fail the test, not wait for someone to close a dialog.
reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /t REG_SZ /d 1
reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d "false"
wineserver -w
echo "$stamp" > "$dir/.ready"
