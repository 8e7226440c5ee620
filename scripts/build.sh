#!/usr/bin/env bash
# Configures and builds everything into build/ (override with BUILD_DIR; extra
# CMake options in KM730S_CMAKE_ARGS, e.g. -DKM730S_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${BUILD_DIR:-build}"
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$build_dir/CMakeCache.txt" ]; then generator=(-G Ninja); fi
read -r -a extra <<<"${KM730S_CMAKE_ARGS:-}"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
elif [ "${#extra[@]}" -gt 0 ]; then
  cmake "$build_dir" "${extra[@]}"
fi
cmake --build "$build_dir" --parallel "$(bash scripts/build-jobs.sh)"
