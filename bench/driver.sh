# Shared by the engine benchmarks (sourced): configures a Release build unless one is given, builds
# the engine module and the small driver (engine_cut.cpp, a target of the build), and times the
# driver and whole commands best of N, in wall-clock and in CPU seconds (user and system).
# Sets: top, build, work, runs, module, driver.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs="${BENCH_RUNS:-7}"
bench_build KVN_EditEngine engine_cut
module="$build/bin/KVN_EditEngine.so"
driver="$build/bin/engine_cut"

# Every timed run writes a new file, as a user's cut does: earlier outputs are removed first.
clear_outputs() {
  rm -f "$work"/*_out.*
}

# The smaller of two numbers.
min_of() {
  if [ -z "$1" ] || (( $(echo "$2 < $1" | bc -l) )); then echo "$2"; else echo "$1"; fi
}

# Best of N of the wall and CPU seconds the driver prints ("WALL CPU"), each its own best, with
# FFmpeg loaded before the engine starts, as in the program. What the engine and FFmpeg print on
# standard error is shown only when a run fails.
best_engine() {
  local best_wall="" best_cpu="" out wall cpu errors="$work/engine_errors.txt"
  for _ in $(seq "$runs"); do
    clear_outputs
    out=$(ENGINE_CUT_FFMPEG_FIRST=1 "$@" 2>"$errors") || { cat "$errors" >&2; echo "failed: $*" >&2; exit 1; }
    read -r wall cpu <<<"$out"
    best_wall=$(min_of "$best_wall" "$wall")
    best_cpu=$(min_of "$best_cpu" "$cpu")
  done
  rm -f "$errors"
  echo "$best_wall $best_cpu"
}

# Best of N of the wall and CPU seconds of a whole command ("WALL CPU"), with the page cache warm.
best_process() {
  local best_wall="" best_cpu="" wall user sys timing="$work/time.txt" TIMEFORMAT='%3R %3U %3S'
  for _ in $(seq "$runs"); do
    clear_outputs
    { time "$@" >/dev/null 2>&1; } 2>"$timing" || { echo "failed: $*" >&2; exit 1; }
    read -r wall user sys < "$timing"
    best_wall=$(min_of "$best_wall" "$wall")
    best_cpu=$(min_of "$best_cpu" "$(echo "$user + $sys" | bc -l)")
  done
  rm -f "$timing"
  echo "$best_wall $best_cpu"
}

# The machine the figures come from: its cores and load.
machine() {
  echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}
