#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the whole test suite headless.
# BUILD_DIR and CMAKE_ARGS choose another build (the sanitizer build in .ci/run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
BUILD_DIR="${BUILD_DIR:-build}"
source tools/build_env.sh
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja "${ZN_LAUNCHER[@]}" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 300
