#!/usr/bin/env bash
# Sets up a fresh Debian machine, checks the formatting, builds everything with
# warnings as errors, runs every test (the package check among them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/format-check.sh
build_dir="${BUILD_DIR:-build}"
KM730S_CMAKE_ARGS="-DKM730S_WERROR=ON" bash scripts/build.sh
# The tests bind fixed loopback addresses and ports; in a network namespace of
# their own (where one can be made) two runs on one machine never meet.
run_tests=(ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)")
if unshare -n true 2>/dev/null && command -v ip >/dev/null 2>&1; then
  unshare -n sh -c 'ip link set lo up && exec "$@"' sh "${run_tests[@]}"
else
  "${run_tests[@]}"
fi
