#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ (override
# with FUZZ_BUILD_DIR) and runs each for SECONDS (default 20) over its seed
# corpus in fuzz/corpus/<target>/, FUZZ_JOBS at a time (default: the cores).
# Inputs that find new paths go to build-fuzz/corpus/<target>/, findings to
# build-fuzz/artifacts/; any finding fails the run.
#   bash scripts/fuzz.sh            # 20 s each
#   bash scripts/fuzz.sh 600        # ten minutes each
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${FUZZ_JOBS:-$(nproc)}"
cc="${FUZZ_CC:-clang-14}"
cxx="${FUZZ_CXX:-clang++-14}"

if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "fuzz: $cxx not found (bash scripts/setup.sh installs clang-14)" >&2
  exit 1
fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  CC="$cc" CXX="$cxx" cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKM730S_BUILD_FUZZ=ON >/dev/null
fi
cmake --build "$build_dir" --parallel "$(bash scripts/build-jobs.sh)" --target km730s_fuzz

# Each finding stops its run with a report; nothing is meant to be recovered from.
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

mkdir -p "$build_dir/artifacts" "$build_dir/logs"
run_one() {
  local target="$1"
  local work="$build_dir/corpus/$target" seeds="fuzz/corpus/$target" log="$build_dir/logs/$target.log"
  mkdir -p "$work"
  if "$build_dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build_dir/artifacts/$target-" "$work" "$seeds" >"$log" 2>&1; then
    printf 'fuzz: %-18s %12s runs in %ss, no findings\n' "$target" \
      "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")" "$seconds"
  else
    echo "fuzz: $target FOUND A FAULT (log $log, input in $build_dir/artifacts/$target-*):" >&2
    grep -E -A12 'ERROR|runtime error|property failed' "$log" | head -40 >&2
    return 1
  fi
}

targets=()
for exe in "$build_dir"/fuzz/fuzz_*; do
  [ -x "$exe" ] && targets+=("$(basename "$exe")")
done
failed=0
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz: findings above; keep each input as a regression seed in fuzz/corpus/<target>/ once mended" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets, no findings"
