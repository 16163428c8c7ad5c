#!/usr/bin/env bash
# Times the media library's thumbnail worker filling nine thumbnails per tile for ten 2-minute 1080p
# H.264 files (five MP4, five MKV) against `ffmpeg -ss T -i F -frames:v 1 -s 110x80` for the same 90
# times, and prints the ratio (target at most 1.0); then the time of a second request for the same
# tiles, which opens no file.
#   bench/medialib_thumbs.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
bench_build medialib_thumbs_bench
# The module is loaded by its full path: relative folders would be read from the program's folder.
build="$(cd "$build" && pwd)"
work="$(cd "$work" && pwd)"

files=()
for i in 0 1 2 3 4 5 6 7 8 9; do
  ext=mp4; [ "$i" -ge 5 ] && ext=mkv
  f="$work/library_$i.$ext"
  if [ ! -s "$f" ]; then
    ffmpeg -hide_banner -loglevel error -nostdin -y \
      -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=120,hue=h=$((i * 36))" \
      -c:v libx264 -preset ultrafast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p "$f"
  fi
  files+=("$f")
done

ours=$("$build/bin/medialib_thumbs_bench" "$build/bin" "${files[@]}")
first="${ours%% *}"; second="${ours##* }"

t0=$(date +%s.%N)
for f in "${files[@]}"; do
  d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f")
  for p in 10 20 30 40 50 60 70 80 90; do
    t=$(echo "$d * $p / 100" | bc -l)
    ffmpeg -hide_banner -loglevel error -nostdin -y -ss "$t" -i "$f" -frames:v 1 -s 110x80 -f rawvideo \
      -pix_fmt bgra /dev/null
  done
done
t1=$(date +%s.%N)
ffm=$(echo "$t1 - $t0" | bc -l)

printf '%-22s %10s\n' step seconds
printf '%-22s %10.3f\n' "worker, 90 pictures" "$first" "ffmpeg, 90 runs" "$ffm" "worker, again (cached)" "$second"
printf 'ratio %.2f (target <= 1.0)\n' "$(echo "$first / $ffm" | bc -l)"
