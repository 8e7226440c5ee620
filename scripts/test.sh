#!/usr/bin/env bash
# Sets up a fresh Debian machine, checks the formatting, builds everything with
# warnings as errors, runs every test (the package check among them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/format-check.sh
build_dir="${BUILD_DIR:-build}"
KM730S_CMAKE_ARGS="-DKM730S_WERROR=ON" bash scripts/build.sh
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
