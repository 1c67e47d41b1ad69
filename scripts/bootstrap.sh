#!/usr/bin/env bash
# Installs what the build and the tests need, without questions. Idempotent:
# when everything is present it only checks and returns.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
deps="$top/.deps"
mkdir -p "$deps"

need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
pkgs=(g++-mingw-w64-i686 wine wine32:i386 wine64 nsis xvfb xauth fonts-wqy-microhei
      libz-mingw-w64-dev clang libclang-rt-14-dev googletest cmake make dpkg-dev patch
      imagemagick python3 python3-pil zlib1g-dev zip unzip ninja-build)
for p in "${pkgs[@]}"; do have_pkg "$p" || need+=("$p"); done

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bootstrap: missing packages (${need[*]}); run as root" >&2; exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq "${need[@]}" >/dev/null
fi

# TinyXML 2.6.2 with Debian's patches, fetched through a private apt state so the
# machine's own sources stay untouched.
tx="$deps/tinyxml"
if [ ! -f "$tx/.ready" ]; then
  rm -rf "$tx" "$deps/apt"
  mkdir -p "$deps/apt/lists/partial" "$deps/apt/parts" "$tx"
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  # the machine's own Debian mirror, as a deb-src entry
  uri=$(grep -hsE '^\s*URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}' | grep -v security | head -n1)
  [ -n "$uri" ] || uri=$(grep -hsE '^\s*deb\s' /etc/apt/sources.list | awk '{print $2}' | grep -v security | head -n1)
  [ -n "$uri" ] || { echo "bootstrap: no Debian mirror configured" >&2; exit 1; }
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  opts=""; [ -f "$keyring" ] && opts="[signed-by=$keyring] "
  echo "deb-src $opts$uri $codename main" > "$deps/apt/sources.list"
  aptopts=(-o Dir::Etc::SourceList="$deps/apt/sources.list" -o Dir::Etc::SourceParts="$deps/apt/parts"
           -o Dir::State::Lists="$deps/apt/lists" -o Dir::Cache="$deps/apt/cache" -o APT::Sandbox::User=root)
  mkdir -p "$deps/apt/cache/archives/partial"
  apt-get "${aptopts[@]}" update -q >/dev/null
  (cd "$tx" && apt-get "${aptopts[@]}" source -q tinyxml >/dev/null)
  src=$(find "$tx" -maxdepth 1 -type d -name 'tinyxml-*' | head -n1)
  [ -n "$src" ] && [ -f "$src/tinyxml.h" ] || { echo "bootstrap: tinyxml source not found" >&2; exit 1; }
  grep -q 'TIXML_MAJOR_VERSION = 2' "$src/tinyxml.h"
  ln -sfn "$src" "$tx/src"
  touch "$tx/.ready"
fi
# Debian's package forces TIXML_USE_STL in the header for its shared library.
# Ours is built here, and the STL mode drags the C++ stream and locale code into
# the DLLs: build from a copy in .deps with that one patch taken back out.
if [ ! -f "$tx/nostl/.ready" ]; then
  rm -rf "$tx/nostl" && mkdir -p "$tx/nostl"
  cp "$tx/src"/tiny*.h "$tx/src"/tiny*.cpp "$tx/nostl/"
  patch -R -s -d "$tx/nostl" -p1 < "$tx/src/debian/patches/enforce-use-stl.patch"
  touch "$tx/nostl/.ready"
fi
exit 0
