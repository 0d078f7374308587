#!/usr/bin/env bash
# Makes build/wine32: Debian's 32-bit Wine for the 32-bit product and its
# tests, beside the system's 64-bit Wine and changing nothing of it.
#
# Installing wine32:i386 would replace hundreds of packages, so its two
# packages are unpacked into a tree of our own instead. Wine finds its
# folders from the real path of its loader and ntdll.so, and starts a
# 32-bit process only through usr/lib/wine/wine beside them, so the tree
# holds copies of those two of the 64-bit Wine, links the rest of it, and
# puts the 32-bit half beside. The 64-bit loader and the wineserver run
# natively; the 32-bit loader runs natively where this machine runs 32-bit
# code, and under qemu-i386-static where it refuses it (run32_mode).
#
# Safe to run again: the packages are fetched once per Wine version; the
# loader is set for the mode of this run. Prints the mode it set.
set -euo pipefail
source "$(dirname "$0")/common.sh"

mode=$(run32_mode)
tree=$wine32_tree
W=$tree/usr/lib/wine
version=$(dpkg-query -W -f='${Version}' libwine:amd64 2>/dev/null) ||
  { echo "wine32: the 64-bit Wine is not installed; run scripts/setup.sh" >&2; exit 1; }

if [ "$(cat "$tree/version" 2>/dev/null)" != "$version" ]; then
  # Made beside and moved in whole, so a cut run leaves no tree that
  # looks made.
  new=$tree.new
  rm -rf "$new" "$tree"
  mkdir -p "$new/debs" "$new/unpacked"
  # Exactly the installed version: the two halves of Wine speak to one
  # wineserver and must be one build.
  if ! (cd "$new/debs" && apt-get download -q "libwine:i386=$version" "wine32:i386=$version" >"$new/download.log" 2>&1); then
    cat "$new/download.log" >&2
    echo "wine32: could not fetch Debian's libwine:i386 and wine32:i386 $version (sudo apt-get update, or run scripts/setup.sh)" >&2
    exit 1
  fi
  for deb in "$new"/debs/*.deb; do dpkg-deb -x "$deb" "$new/unpacked"; done

  L64=$new/usr/lib/x86_64-linux-gnu/wine
  mkdir -p "$new/usr/lib/wine" "$L64/x86_64-unix" "$new/usr/lib/i386-linux-gnu" "$new/usr/share"
  cp /usr/lib/wine/wine64 "$new/usr/lib/wine/wine64"
  ln -s /usr/lib/wine/wineserver64 "$new/usr/lib/wine/wineserver"
  cp /usr/lib/x86_64-linux-gnu/wine/x86_64-unix/ntdll.so "$L64/x86_64-unix/"
  for f in /usr/lib/x86_64-linux-gnu/wine/x86_64-unix/*; do
    [ -e "$L64/x86_64-unix/${f##*/}" ] || ln -s "$f" "$L64/x86_64-unix/${f##*/}"
  done
  ln -s /usr/lib/x86_64-linux-gnu/wine/x86_64-windows "$L64/x86_64-windows"
  ln -s /usr/share/wine "$new/usr/share/wine"
  mv "$new/unpacked/usr/lib/i386-linux-gnu/wine" "$new/usr/lib/i386-linux-gnu/wine"
  mv "$new/unpacked/usr/lib/wine/wine" "$new/usr/lib/wine/wine.i386"
  # What libwine:i386's install script does: the mingw zlib1.dll, marked
  # as one of Wine's own DLLs (the 32 bytes after the DOS header), or
  # user32 does not load.
  zlib=/usr/i686-w64-mingw32/lib/zlib1.dll
  { head -c 64 "$zlib"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$zlib"; } \
    >"$new/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll"
  rm -rf "$new/unpacked" "$new/debs" "$new/download.log"
  echo "$version" >"$new/version"
  mv "$new" "$tree"
fi

rm -f "$W/wine"
case $mode in
  native)
    ln -s wine.i386 "$W/wine"
    ;;
  emulated)
    mkdir -p "$W/lib/i386-linux-gnu" "$W/lib/x86_64-linux-gnu"
    gcc -m32 -O2 -shared -fPIC "$root/tools/wine32/noreserve.c" -o "$W/lib/i386-linux-gnu/noreserve.so" -ldl
    # The preload reaches the 64-bit processes the 32-bit ones start, too:
    # an empty library there keeps the loader quiet.
    echo 'void noreserve_none(void) {}' | gcc -O2 -shared -fPIC -x c - -o "$W/lib/x86_64-linux-gnu/noreserve.so"
    # argv[0] stays this script's path: Wine starts 32-bit children through
    # it again. WINELOADERNOEXEC: no re-exec of the loader inside qemu.
    cat >"$W/wine" <<'EOF'
#!/bin/sh
# The 32-bit Wine loader under qemu-i386 (made by scripts/wine32.sh).
d=$(dirname "$(readlink -f "$0")")
WINELOADERNOEXEC=1 exec qemu-i386-static -E 'LD_PRELOAD='"$d"'/$LIB/noreserve.so' -0 "$d/wine" "$d/wine.i386" "$@"
EOF
    chmod +x "$W/wine"
    ;;
esac
echo "$mode" >"$tree/mode"
echo "wine32: Wine $version, 32-bit code $mode$([ "$mode" = emulated ] && echo ' (qemu-i386-static)')"
