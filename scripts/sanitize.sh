#!/usr/bin/env bash
# Builds and runs the tests under a sanitizer, each in its own build folder:
#   bash scripts/sanitize.sh asan   # AddressSanitizer + UndefinedBehaviorSanitizer,
#                                   # the whole suite (Qt tests offscreen), in build-asan/
#   bash scripts/sanitize.sh tsan   # ThreadSanitizer, the core, link, simulator and
#                                   # CLI tests (a build without Qt: Qt is not
#                                   # instrumented), in build-tsan/
# Any report fails the run, from a test or from a program a test starts:
# AddressSanitizer, LeakSanitizer and ThreadSanitizer also write each report
# under <build>/sanitizer-reports/, and the tests' whole output (kept in
# <build>/sanitizer-reports/ctest.log) is searched for reports as well (GCC's
# UndefinedBehaviorSanitizer beside AddressSanitizer writes to stderr only).
# SANITIZE_BUILD_DIR overrides the folder; extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-}"
shift || true
here="$(pwd)"

case "$kind" in
  asan)
    flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    options=(-DKM730S_BUILD_GUI=ON)
    ;;
  tsan)
    flags="-fsanitize=thread -fno-omit-frame-pointer"
    options=(-DKM730S_BUILD_GUI=OFF)
    ;;
  *)
    echo "usage: bash scripts/sanitize.sh asan|tsan [ctest arguments]" >&2
    exit 2
    ;;
esac
build_dir="${SANITIZE_BUILD_DIR:-build-$kind}"
reports="$here/$build_dir/sanitizer-reports"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=()
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKM730S_BUILD_BENCH=OFF \
    "${options[@]}" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="${flags%% -fno*}" \
    -DCMAKE_SHARED_LINKER_FLAGS="${flags%% -fno*}" >/dev/null
fi
cmake --build "$build_dir" --parallel "$(bash scripts/build-jobs.sh)"

rm -rf "$reports"
mkdir -p "$reports"
supp="$here/scripts/sanitizers"
common="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="$common:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="$common:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="$common:second_deadlock_stack=1:log_path=$reports/tsan:suppressions=$supp/tsan.supp"

status=0
log="$here/$build_dir/ctest.log"
ctest --test-dir "$build_dir" --verbose --parallel "$(nproc)" "$@" >"$log" 2>&1 || status=1
grep -E '^ *[0-9]+/[0-9]+ Test|tests passed|FAILED|Failed' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "sanitize $kind: failing tests; their output is in $log" >&2
fi
pattern='runtime error:|ERROR: (Address|Leak)Sanitizer|WARNING: ThreadSanitizer|SUMMARY: [A-Za-z]+Sanitizer'
if grep -E -q "$pattern" "$log"; then
  echo "sanitize $kind: reports in the tests' output:" >&2
  grep -E -B2 -A30 "$pattern" "$log" | head -200 >&2
  status=1
fi
if compgen -G "$reports/*" >/dev/null; then
  echo "sanitize $kind: reports (from the tests or the programs they started):" >&2
  for report in "$reports"/*; do
    echo "---- $report" >&2
    head -60 "$report" >&2
  done
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "sanitize $kind: all tests passed, no reports"
fi
exit "$status"
