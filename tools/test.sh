#!/usr/bin/env bash
# Sets the machine up, builds the game, its tools and data and the tests, and runs the whole
# suite headless. BUILD_DIR and CMAKE_ARGS choose another build (the sanitizer build in .ci/run).
# The benchmarks are not part of the suite: -DZN_BENCH=ON in CMAKE_ARGS builds them too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
BUILD_DIR="${BUILD_DIR:-build}"
source tools/build_env.sh
# The tests are asked for by name: the play command's build in the same folder turns them off.
# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -G Ninja "${ZN_LAUNCHER[@]}" -DZN_TESTS=ON -DZN_BENCH=OFF ${CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --test-dir "$BUILD_DIR" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300
