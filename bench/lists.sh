#!/usr/bin/env bash
# Times the run log view and the multi-line list with long contents (see lists.cpp) and prints
# the ratios (targets: log view within 1.5x of a plain QListWidget; 50,000 rows within 2x of 100);
# then reads task and join lists of 1,000 and 10,000 clips (see timeline_lists.cpp) and prints the
# ratio of the two (target: at most 12).
#   bench/lists.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
bench_build lists_bench timeline_lists_bench
"$build/bin/lists_bench"
"$build/bin/timeline_lists_bench" "$work"
