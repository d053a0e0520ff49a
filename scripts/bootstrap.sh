#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and is missing; with
# `programs`, only what builds the reader and the binder.
# Usage: scripts/bootstrap.sh [programs]
set -euo pipefail

# md4c is the binder's Markdown reader; CUPS' scheduler and client are for the printing tests;
# clang and its runtime libraries for the fuzz targets (libFuzzer and the sanitizers). The reader
# is linked static (libc6-dev's libc.a, libncurses-dev's libtinfo.a); the arm64 reader is
# cross-built with Debian's aarch64 toolchain and arm64 libraries and run under qemu-user; the
# package is checked with lintian.
packages=(g++ cmake ninja-build pkg-config libncurses-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev libmd4c-dev tmux locales groff-base python3 less cups-daemon cups-client
          clang libclang-rt-14-dev
          g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user-static
          libncurses-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
          dpkg-dev fakeroot lintian file)
if [ "${1:-}" = programs ]; then
  packages=(g++ cmake ninja-build pkg-config libncurses-dev libmd4c-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The arm64 libraries come from Debian's arm64 archive beside the machine's own.
needs_arm64=0
for p in "${missing[@]}"; do [[ $p == *:arm64 ]] && needs_arm64=1; done

echo "bootstrap: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "bootstrap: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
if [ $needs_arm64 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
fi
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
