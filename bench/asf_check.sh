#!/usr/bin/env bash
# Times the ASF check and repair of a 20-minute 720p WMV2 + WMA2 file against FFmpeg reading every
# packet (`-c copy -f null -`, for the check) and remuxing the file (`-c copy out.wmv`, for the repair),
# and prints both ratios (targets: check at most 1.0, repair at most 1.5).
#   bench/asf_check.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-3}"
bench_build asf_check_bench

src="$work/asf20min.wmv"
[ -s "$src" ] || ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=1200" -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1200" \
  -c:v wmv2 -b:v 2M -g 50 -c:a wmav2 -b:a 128k "$src"
out="$work/asf20min.out.wmv"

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
  "$@" >/dev/null
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
ffmpeg_read() { timed ffmpeg -hide_banner -v error -nostdin -i "$src" -map 0 -c copy -f null -; }
ffmpeg_remux() { timed ffmpeg -hide_banner -v error -nostdin -y -i "$src" -map 0 -c copy "$out"; }
ours_repair() { "$build/bin/asf_check_bench" repair "$src" "$out"; }

check=$(best "$build/bin/asf_check_bench" check "$src")
read_ref=$(best ffmpeg_read)
repair=$(best ours_repair)
remux_ref=$(best ffmpeg_remux)
rm -f "$out"
printf 'check %.3f s, ffmpeg read %.3f s, ratio %.2f (target <= 1.0)\n' "$check" "$read_ref" "$(echo "$check / $read_ref" | bc -l)"
printf 'repair %.3f s, ffmpeg remux %.3f s, ratio %.2f (target <= 1.5)\n' "$repair" "$remux_ref" "$(echo "$repair / $remux_ref" | bc -l)"
