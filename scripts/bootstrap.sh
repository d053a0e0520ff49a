#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and is missing.
set -euo pipefail

# md4c is the binder's Markdown reader; CUPS' scheduler and client are for the printing tests;
# clang and its runtime libraries for the fuzz targets (libFuzzer and the sanitizers).
packages=(g++ cmake ninja-build pkg-config libncurses-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev libmd4c-dev tmux locales groff-base python3 less cups-daemon cups-client
          clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "bootstrap: need root or sudo to install ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
