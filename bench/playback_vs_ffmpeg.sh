#!/usr/bin/env bash
# Times playback without a clock of a 30 s 1080p H.264/AAC MP4 through our demultiplexer, decoders,
# video renderer and null audio sink, directly and as a one-clip project through the timeline
# source, against `ffmpeg -i in -pix_fmt bgra -f null -` decoding the same file. Whole processes,
# ours and ffmpeg's in turn, median of N (BENCH_RUNS, default 5) of the wall-clock and CPU (user +
# system) seconds and of the minor page faults; prints the CPU ratios. Target: at most 1.2x.
#   bench/playback_vs_ffmpeg.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-5}"
bench_build playback_bench
driver="$build/bin/playback_bench"

src="$work/playback_1080p.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=30" -f lavfi -i "sine=frequency=440:duration=30" \
    -c:v libx264 -preset veryfast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k "$src"
fi
cat "$src" >/dev/null

# The median of column COLUMN of FILE.
median() {
  awk -v c="$2" '{ print $c }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

rm -f "$work"/playback_*.times
for _ in $(seq "$runs"); do
  run_once "$work/playback_direct.times" "$driver" "$src"
  run_once "$work/playback_ffmpeg.times" ffmpeg -hide_banner -loglevel error -nostdin -i "$src" -pix_fmt bgra -f null -
  run_once "$work/playback_project.times" "$driver" "$src" project
done

ffmpeg_cpu=$(median "$work/playback_ffmpeg.times" 2)
printf '%-8s %9s %9s %9s %12s\n' path wall_s cpu_s cpu_x minor_faults
for path in ffmpeg direct project; do
  times="$work/playback_$path.times"
  cpu=$(median "$times" 2)
  printf '%-8s %9.3f %9.3f %9.2f %12.0f\n' "$path" "$(median "$times" 1)" "$cpu" "$(echo "$cpu / $ffmpeg_cpu" | bc -l)" \
    "$(median "$times" 3)"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; target: CPU at most 1.2x ffmpeg's"
