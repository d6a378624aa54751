#!/usr/bin/env bash
# Installs what a Debian 12 machine needs, asking apt only for what is missing (safe to run
# again), and fetches the interpreter's source package into the machine's cache once
# (tools/lua_source.sh). `setup.sh test` is enough to build everything and run the tests;
# `setup.sh fuzz` adds clang for the fuzz targets; with no argument it installs all, down to the
# diagnostics tools.
set -euo pipefail

# The build, the game, the tests and the data tools.
PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3 ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libegl-mesa0 libegl-dev libgles-dev
  liblua5.2-dev  # the stock library, the reference the tests hold our interpreter to
  libjsoncpp-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libvorbis-dev libogg-dev libmpg123-dev
  fonts-dejavu-core lame
)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The stand-alone interpreter for trying scripts, GL diagnostics, and an X server for
# headless runs that want one.
OTHER_PACKAGES=(lua5.2 mesa-utils xvfb xauth)

case "${1:-all}" in
  test) ;;
  fuzz) PACKAGES+=("${FUZZ_PACKAGES[@]}") ;;
  all) PACKAGES+=("${FUZZ_PACKAGES[@]}" "${OTHER_PACKAGES[@]}") ;;
  *) echo "setup: unknown package set '$1' (test, fuzz or all)" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
bash "$(dirname "$0")/lua_source.sh" >/dev/null
