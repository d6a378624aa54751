#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 20) from
# its seeds in fuzz/corpus/<target>. Any crash fails, and so does the first UBSan report.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
SECONDS_EACH="${FUZZ_SECONDS:-20}"
source tools/build_env.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja "${ZN_LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_FUZZ=ON >/dev/null
cmake --build build-fuzz --target zn_fuzzers
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
shopt -s nullglob
targets=(build-fuzz/fuzz/*/fuzz_*)
status=0
for t in "${targets[@]}"; do
  [ -x "$t" ] || continue
  name="$(basename "$t")"
  work="$(mktemp -d)"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  echo "fuzz: $name for ${SECONDS_EACH}s"
  if ! "$t" "$work" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="build-fuzz/$name-" >"build-fuzz/$name.log" 2>&1 ||
      grep -q "runtime error:" "build-fuzz/$name.log"; then
    echo "fuzz: $name FAILED"; tail -40 "build-fuzz/$name.log"; status=1
  fi
  rm -rf "$work"
done
echo "fuzz: ${#targets[@]} targets run"
exit $status
