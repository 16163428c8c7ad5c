#!/usr/bin/env bash
# Opening a 2-minute 1080p H.264/AAC MP4 for editing in a headless main view (LoadMediaFile until the
# editing player holds the paused first frame) against `ffprobe -show_streams` plus
# `ffmpeg -frames:v 1 -f null -` of the same file; best of N of each, and their ratio (target: within 3).
#   bench/open_for_editing.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-5}"
bench_build open_bench
driver="$build/bin/open_bench"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" QT_QPA_PLATFORM=offscreen
media="$scratch/open_1080p.mp4"
ffmpeg -hide_banner -loglevel error -nostdin -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=120" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=120" -c:v libx264 -preset ultrafast -g 50 \
  -pix_fmt yuv420p -c:a aac -b:a 128k "$media"

best() { sort -n | head -1; }
ours=""; ref=""
for _ in $(seq "$runs"); do
  ours+="$("$driver" "$media" 2>/dev/null)"$'\n'
  t0=$(date +%s%N)
  ffprobe -v error -show_streams "$media" >/dev/null
  ffmpeg -hide_banner -loglevel error -nostdin -i "$media" -frames:v 1 -f null - >/dev/null
  t1=$(date +%s%N)
  ref+="$(( (t1 - t0) / 1000000 ))"$'\n'
done
o=$(printf '%s' "$ours" | best)
r=$(printf '%s' "$ref" | best)
printf 'open for editing %s ms, ffprobe + first frame %s ms, ratio %.2f (target <= 3)\n' "$o" "$r" \
  "$(echo "$o / $r" | bc -l)"
