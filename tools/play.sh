#!/usr/bin/env bash
# Sets the machine up, builds the game and its data package, and starts it.
# Extra arguments go to the game (e.g. -windowed -width 1280 -height 720).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
source tools/build_env.sh
cmake -S . -B build -G Ninja "${ZN_LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=Release -DZN_TESTS=OFF -DZN_BENCH=OFF >/dev/null
cmake --build build
cd build
exec ./zarnith "$@"
