#!/usr/bin/env bash
# Ten starts of the program up to the end of its main view's first update against ten starts of a bare
# Qt program that loads the same component modules and shows a QMainWindow, offscreen; prints the
# median of each and their ratio (target: at most 1.5).
#   bench/startup.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-10}"
bench_build startup_bench
driver="$build/bin/startup_bench"

# The program's settings, log and data go to a scratch home, not the user's.
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=offscreen

# Milliseconds of one run of the driver.
run_ms() {
  local t0 t1
  t0=$(date +%s%N)
  "$driver" "$1" >/dev/null 2>&1 || { echo "failed: $driver $1" >&2; exit 1; }
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000000 ))
}
median() {
  sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
app_times=""; bare_times=""
for _ in $(seq "$runs"); do
  app_times+="$(run_ms app)"$'\n'
  bare_times+="$(run_ms bare)"$'\n'
done
app=$(printf '%s' "$app_times" | median)
bare=$(printf '%s' "$bare_times" | median)
printf 'start-up to the first update %s ms, bare Qt window with the modules %s ms, median ratio %.2f (target <= 1.5)\n' \
  "$app" "$bare" "$(echo "$app / $bare" | bc -l)"
