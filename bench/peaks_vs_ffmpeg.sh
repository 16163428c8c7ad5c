#!/usr/bin/env bash
# Times the peaks of a 10-minute 48 kHz stereo AAC track against `ffmpeg -i F -map 0:a:0 -f null -`
# and prints the ratio (target: at most 1.2). Also runs the timeline control's paint benchmark.
#   bench/peaks_vs_ffmpeg.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-3}"
bench_build peaks_bench slider_paint KVN_ThumbNail

src="$work/audio10min.m4a"
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" \
  -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=600" -filter_complex amerge=inputs=2 \
  -c:a aac -b:a 128k "$src"
clip="$work/clip10min.mp4"
[ -s "$clip" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=640x360:rate=25:duration=600" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" -c:v libx264 -preset ultrafast -g 50 \
  -pix_fmt yuv420p -c:a aac -b:a 96k "$clip"

best() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$("$@") || { echo "failed: $*" >&2; exit 1; }
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  echo "$best_time"
}
ffmpeg_null() {
  local t0 t1
  t0=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -map 0:a:0 -f null - >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
ours=$(best "$build/bin/peaks_bench" "$src")
theirs=$(best ffmpeg_null "$src")
printf 'peaks %.3f s, ffmpeg %.3f s, ratio %.2f (target <= 1.2)\n' "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
"$build/bin/slider_paint" "$clip" "$build/bin/"
