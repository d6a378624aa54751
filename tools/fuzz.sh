#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 20) from
# its seeds in fuzz/corpus/<target>. Any crash fails, and so does the first UBSan report.
# FUZZ_JOBS targets (default: one per core) run side by side; each is one process, so each
# still gets its whole time on a core of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh fuzz
SECONDS_EACH="${FUZZ_SECONDS:-20}"
JOBS="${FUZZ_JOBS:-$(nproc)}"
source tools/build_env.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja "${ZN_LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZN_FUZZ=ON >/dev/null
cmake --build build-fuzz --target zn_fuzzers
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

fuzz_one() {
  local t="$1" name work log
  name="$(basename "$t")"
  log="build-fuzz/$name.log"
  work="$(mktemp -d)"
  if [ -d "fuzz/corpus/$name" ]; then cp -r "fuzz/corpus/$name/." "$work/"; fi
  echo "fuzz: $name for ${SECONDS_EACH}s"
  if ! "$t" "$work" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="build-fuzz/$name-" >"$log" 2>&1 ||
      grep -q "runtime error:" "$log"; then
    # One write, so that the report is not interleaved with the other targets' lines.
    printf 'fuzz: %s FAILED\n%s\n' "$name" "$(tail -40 "$log")"
    rm -rf "$work"
    return 1
  fi
  rm -rf "$work"
}

shopt -s nullglob
targets=()
for t in build-fuzz/fuzz/*/fuzz_*; do
  [ -x "$t" ] && targets+=("$t")
done
status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$JOBS" ]; then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || status=1
  running=$((running - 1))
done
echo "fuzz: ${#targets[@]} targets run"
exit $status
