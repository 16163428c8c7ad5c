#!/usr/bin/env bash
# Times the timeline control's frame index of a 2-minute 1080p H.264 transport stream: the complete
# index against `ffprobe -show_entries packet=pts_time,flags` on its video (target: at most 1.0),
# and 100 key-frame queries right after the source is set (ahead of the scan) against 100 seeks
# that each read one group of pictures with the demultiplexer alone (target: at most 2).
#   bench/frame_index.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-3}"
bench_build frame_index_bench
driver="$build/bin/frame_index_bench"

src="$work/source.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v libx264 -preset ultrafast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k "$src"
fi
ts="$work/source.ts"
[ -s "$ts" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -i "$src" -c copy "$ts"
cat "$ts" >/dev/null

best() { # best of N of the seconds a command prints
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$("$@") || { echo "failed: $*" >&2; exit 1; }
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  echo "$best_time"
}
ffprobe_packets() {
  local t0 t1
  t0=$(date +%s.%N)
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,flags -of csv "$1" >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

full=$(best "$driver" full "$ts" 5)
probe=$(best ffprobe_packets "$ts")
queries=$(best "$driver" queries "$ts" 5 100)
groups=$(best "$driver" groups "$ts" 5 100)
printf '%-22s %10s %12s %8s\n' measure ours_s reference_s ratio
printf '%-22s %10.3f %12.3f %8.2f\n' "full index" "$full" "$probe" "$(echo "$full / $probe" | bc -l)"
printf '%-22s %10.3f %12.3f %8.2f\n' "100 early queries" "$queries" "$groups" "$(echo "$queries / $groups" | bc -l)"
