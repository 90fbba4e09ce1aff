#!/bin/sh
# Fails, naming each file and line, where a C++ source of the tree is not as clang-format writes
# it under .clang-format. ctest runs it (format_check), so the test command fails on a file that
# drifts. To mend: clang-format -i FILE... (CLANG_FORMAT names another clang-format.)
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z '*.cpp' '*.h'
else
  find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0
fi | xargs -0 -P2 -n40 "${CLANG_FORMAT:-clang-format}" --dry-run -Werror
