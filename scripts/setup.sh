#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run
# again. Run it as root or as a user who may use sudo: bash scripts/setup.sh
set -euo pipefail

packages=(
  cmake ninja-build make g++ clang libclang-rt-14-dev
  googletest libgtest-dev libssl-dev openssl
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-win32 binutils-mingw-w64
  # The 32-bit tests, compiled only: they start threads of their own.
  g++-mingw-w64-i686-posix
  wine64 xvfb xauth tinyproxy imagemagick fonts-dejavu-core fp-utils python3 python3-pil libxml2-dev
  # The core as 32-bit Linux code, and the emulator that runs it where the
  # machine refuses 32-bit code.
  gcc-multilib g++-multilib qemu-user-static libssl-dev:i386 libxml2-dev:i386
  # What Debian's 32-bit Wine loads beside its own files (scripts/wine32.sh
  # unpacks those; installing wine32:i386 would replace hundreds of
  # packages): X11 and fonts for the windows, GnuTLS as the 64-bit Wine has
  # it (without it a 32-bit process under the emulator crashes as it ends).
  libx11-6:i386 libxext6:i386 libxrender1:i386 libxi6:i386 libxcursor1:i386 libxrandr2:i386
  libxfixes3:i386 libxcomposite1:i386 libxinerama1:i386 libfreetype6:i386 libfontconfig1:i386
  libgnutls30:i386
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && { echo "setup: all packages present"; exit 0; }

# Root installs directly (a bare system or container often has no sudo);
# anyone else through sudo.
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null ||
    { echo "setup: to install ${missing[*]}, run this as root or install sudo" >&2; exit 1; }
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# The 32-bit core links Debian's i386 OpenSSL and libxml2.
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: installed ${missing[*]}"
