#!/usr/bin/env bash
# Seek latency of the paused preview player on a 60 s 1080p25 H.264 MP4 with 2 s groups of
# pictures: 40 fixed targets, directly and through a one-clip project, against
# `ffmpeg -ss T -i in -frames:v 1 -f null -` for the same targets (whose figure includes starting
# the program). Prints the median of the per-target ratios. Target: at most 1.0.
#   bench/seek_latency.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
bench_build seek_bench
driver="$build/bin/seek_bench"
export QT_QPA_PLATFORM=offscreen

src="$work/seek_1080p.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=60" -f lavfi -i "sine=frequency=440:duration=60" \
    -c:v libx264 -preset veryfast -b:v 8M -g 50 -keyint_min 50 -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 128k "$src"
fi
cat "$src" >/dev/null

"$driver" "$src" >"$work/seek_direct.txt"
"$driver" "$src" project >"$work/seek_project.txt"
: >"$work/seek_ffmpeg.txt"
while read -r t _; do
  t0=$(date +%s.%N)
  ffmpeg -hide_banner -loglevel error -nostdin -ss "$t" -i "$src" -frames:v 1 -f null - >/dev/null 2>&1
  t1=$(date +%s.%N)
  echo "$t $(echo "$t1 - $t0" | bc -l)" >>"$work/seek_ffmpeg.txt"
done <"$work/seek_direct.txt"

median_ratio() {
  paste -d' ' "$1" "$work/seek_ffmpeg.txt" | awk '{ print $2 / $4 }' | sort -g |
    awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
median_of() {
  awk '{ print $2 }' "$1" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
printf '%-10s %14s %16s\n' path "median s" "median /ffmpeg"
printf '%-10s %14.4f %16.2f\n' ffmpeg "$(median_of "$work/seek_ffmpeg.txt")" 1
printf '%-10s %14.4f %16.2f\n' direct "$(median_of "$work/seek_direct.txt")" "$(median_ratio "$work/seek_direct.txt")"
printf '%-10s %14.4f %16.2f\n' project "$(median_of "$work/seek_project.txt")" "$(median_ratio "$work/seek_project.txt")"
