#!/usr/bin/env bash
# Times playback without a clock of a 30 s 1080p H.264/AAC MP4 through our demultiplexer, decoders,
# video renderer and null audio sink, directly and as a one-clip project through the timeline
# source, against `ffmpeg -i in -pix_fmt bgra -f null -` decoding the same file, and prints the
# ratios. Target: at most 1.3x.
#   bench/playback_vs_ffmpeg.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-3}"
bench_build playback_bench
driver="$build/bin/playback_bench"

src="$work/playback_1080p.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=30" -f lavfi -i "sine=frequency=440:duration=30" \
    -c:v libx264 -preset veryfast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k "$src"
fi
cat "$src" >/dev/null

# Best of N wall-clock seconds: the driver's own figure, or a whole command's.
best() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$("$@") || { echo "failed: $*" >&2; exit 1; }
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  echo "$best_time"
}
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || return 1
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

direct=$(best "$driver" "$src")
project=$(best "$driver" "$src" project)
ffm=$(best timed ffmpeg -hide_banner -loglevel error -nostdin -i "$src" -pix_fmt bgra -f null -)
printf '%-10s %10s %10s\n' path seconds /ffmpeg
printf '%-10s %10.3f %10.2f\n' ffmpeg "$ffm" 1
printf '%-10s %10.3f %10.2f\n' direct "$direct" "$(echo "$direct / $ffm" | bc -l)"
printf '%-10s %10.3f %10.2f\n' project "$project" "$(echo "$project / $ffm" | bc -l)"
