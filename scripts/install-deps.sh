#!/usr/bin/env bash
# Installs every Debian package the program, its tests and benchmarks need.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
  libncurses-dev libtelnet-dev libgtest-dev libgmock-dev libbenchmark-dev
  tmux socat lrzsz ckermit gkermit vttest libvterm-dev inetutils-telnetd
  inetutils-telnet
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
