#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test; then
# a short run of every fuzz target, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the core, link, simulator and CLI tests under
# ThreadSanitizer (each in its own build folder). FUZZ_SECONDS sets the fuzz
# run of each target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
stage() { echo "test.sh: $1 done after $((SECONDS - start)) s"; }
bash scripts/setup.sh
bash scripts/build.sh
build_dir="${BUILD_DIR:-build}"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
stage "build and tests"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}"
stage "fuzzing"
bash scripts/sanitize.sh asan
stage "AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/sanitize.sh tsan
stage "ThreadSanitizer"
