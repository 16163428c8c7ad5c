#!/usr/bin/env bash
# Times one thumbnail library instance taking 20 shots at 110 x 80 over a 2-minute 1080p H.264 file
# (MP4 and TS) against 20 runs of `ffmpeg -ss T -i F -frames:v 1 -s 110x80`, and prints the ratio.
# Target: at most 0.5.
#   bench/thumbs_vs_ffmpeg.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-3}"
bench_build thumbs_bench

src="$work/source.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v libx264 -preset ultrafast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k "$src"
fi
[ -s "$work/source.ts" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -i "$src" -c copy "$work/source.ts"

times=()
for i in $(seq 0 19); do times+=("$(echo "3 + $i * 5.8" | bc -l)"); done

best() { # best of N of the seconds a command prints
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$("$@") || { echo "failed: $*" >&2; exit 1; }
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  echo "$best_time"
}
ffmpeg_shots() {
  local t0 t1
  t0=$(date +%s.%N)
  for t in "${times[@]}"; do
    ffmpeg -hide_banner -loglevel error -nostdin -y -ss "$t" -i "$1" -frames:v 1 -s 110x80 -f rawvideo \
      -pix_fmt bgra /dev/null
  done
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}

printf '%-5s %10s %10s %8s\n' file ours_s ffmpeg_s ratio
for row in mp4:12 ts:5; do
  ext="${row%%:*}"; type="${row##*:}"
  in="$work/source.$ext"
  cat "$in" >/dev/null
  ours=$(best "$build/bin/thumbs_bench" "$build/bin" "$in" "$type" "${times[@]}")
  ffm=$(best ffmpeg_shots "$in")
  printf '%-5s %10.3f %10.3f %8.2f\n' "$ext" "$ours" "$ffm" "$(echo "$ours / $ffm" | bc -l)"
done
