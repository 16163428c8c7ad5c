# Shared by the engine benchmarks (sourced): configures a Release build unless one is given, builds
# the engine module and the small driver (engine_cut.cpp, a target of the build), and times the
# driver and whole commands best of N, in wall-clock and in CPU seconds (user and system), with the
# fewest minor page faults of the runs. Sets: top, build, work, runs, module, driver.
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

# The 2-minute 1080p H.264 (2 s groups of pictures, B-frames) with AAC source, made once. Sets: src.
make_source() {
  src="$work/source.mp4"
  if [ ! -s "$src" ]; then
    ffmpeg -hide_banner -loglevel error -nostdin -y \
      -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
      -c:v libx264 -preset ultrafast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k "$src"
  fi
}

# Best of N of the wall and CPU seconds and minor page faults the driver prints ("WALL CPU FAULTS"),
# each its own best, with
# FFmpeg loaded before the engine starts, as in the program. What the engine and FFmpeg print on
# standard error is shown only when a run fails.
best_engine() {
  local best_wall="" best_cpu="" best_faults="" out wall cpu faults errors="$work/engine_errors.txt"
  for _ in $(seq "$runs"); do
    clear_outputs
    out=$(ENGINE_CUT_FFMPEG_FIRST=1 "$@" 2>"$errors") || { cat "$errors" >&2; echo "failed: $*" >&2; exit 1; }
    read -r wall cpu faults <<<"$out"
    best_wall=$(min_of "$best_wall" "$wall")
    best_cpu=$(min_of "$best_cpu" "$cpu")
    best_faults=$(min_of "$best_faults" "$faults")
  done
  rm -f "$errors"
  echo "$best_wall $best_cpu $best_faults"
}

# Best of N of the wall and CPU seconds and minor page faults of a whole command ("WALL CPU FAULTS"),
# with the page cache warm.
best_process() {
  local best_wall="" best_cpu="" best_faults="" wall user sys faults timing="$work/time.txt"
  for _ in $(seq "$runs"); do
    clear_outputs
    /usr/bin/time -f '%e %U %S %R' -o "$timing" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    read -r wall user sys faults < "$timing"
    best_wall=$(min_of "$best_wall" "$wall")
    best_cpu=$(min_of "$best_cpu" "$(echo "$user + $sys" | bc -l)")
    best_faults=$(min_of "$best_faults" "$faults")
  done
  rm -f "$timing"
  echo "$best_wall $best_cpu $best_faults"
}

# The machine the figures come from: its cores and load.
machine() {
  echo "cores: $(nproc), load average: $(cut -d' ' -f1-3 /proc/loadavg)"
}
