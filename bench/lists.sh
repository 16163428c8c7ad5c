#!/usr/bin/env bash
# Times the run log view and the multi-line list with long contents (see lists.cpp) and prints
# the ratios (targets: log view within 1.5x of a plain QListWidget; 50,000 rows within 2x of 100).
#   bench/lists.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build/release}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPWRIGHT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target lists_bench >/dev/null
"$build/bin/lists_bench"
