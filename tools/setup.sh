#!/usr/bin/env bash
# Installs everything the build, the game, the tests, the fuzzers and the data tools need
# on a Debian 12 machine. Safe to run again: it asks apt only for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3 ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev mesa-utils
  liblua5.2-dev lua5.2
  libjsoncpp-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcgal-dev libgmp-dev libmpfr-dev libboost-dev
  libvorbis-dev libogg-dev libmpg123-dev
  xvfb xauth
  clang libclang-rt-14-dev
  fonts-dejavu-core sox libsox-fmt-base lame
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
