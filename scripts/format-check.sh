#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from the repository's .clang-format
# style; lists each difference. Fix with: clang-format -i FILE
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find . -name '*.cpp' -o -name '*.h' -not -path './build*')
if [ "${#files[@]}" -eq 0 ]; then
  echo "format-check: no files"
  exit 0
fi
clang-format --dry-run --Werror "${files[@]}"
echo "format-check: ${#files[@]} files formatted"
