#!/usr/bin/env bash
# Sets up a fresh Debian machine, checks the formatting, builds everything with
# warnings as errors and runs every test (the package check among them); then
# a short run of every fuzz target, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the core, link, simulator and CLI tests under
# ThreadSanitizer (each in its own build folder). FUZZ_SECONDS sets the fuzz
# run of each target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
stage() { echo "test.sh: $1 done after $((SECONDS - start)) s"; }

# The tests bind fixed loopback addresses and ports; in a network namespace of
# their own (where one can be made) two runs on one machine never meet.
in_own_network() {
  if unshare -n true 2>/dev/null && command -v ip >/dev/null 2>&1; then
    unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
  else
    "$@"
  fi
}

bash scripts/setup.sh
bash scripts/format-check.sh
build_dir="${BUILD_DIR:-build}"
KM730S_CMAKE_ARGS="-DKM730S_WERROR=ON" bash scripts/build.sh
in_own_network ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
stage "build and tests"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
stage "fuzzing"
in_own_network bash scripts/sanitize.sh asan
stage "AddressSanitizer and UndefinedBehaviorSanitizer"
in_own_network bash scripts/sanitize.sh tsan
stage "ThreadSanitizer"
