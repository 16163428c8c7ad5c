#!/usr/bin/env bash
# Times a frame-accurate cut of a 2-minute 720p MPEG-4 Part 2 AVI at points between key frames
# against the key-frame (GOP) cut of the same range by the same engine, and prints the ratio.
# Target: the frame-accurate cut within 1.3x of the GOP cut. The source has no B-frames. Times run
# from Start to the engine's stop callback, in wall-clock and in CPU seconds (user and system).
#   bench/smart_cut.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/driver.sh
source "$(dirname "$0")/driver.sh"

# The source: 2 minutes of 720p MPEG-4 Part 2 (XVID tag, 1 s groups of pictures) with MP3, made once.
src="$work/source_asp.avi"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v mpeg4 -vtag XVID -q:v 4 -g 25 -bf 0 -c:a libmp3lame -b:a 128k "$src"
fi
cat "$src" >/dev/null

# 10.52 s and 110.36 s lie between key frames (every second).
times=$(best_engine "$driver" "$module" "$src" "$work/frame_out.avi" 10.52 110.36 frame)
read -r frame_wall frame_cpu frame_faults <<<"$times"
times=$(best_engine "$driver" "$module" "$src" "$work/gop_out.avi" 10.52 110.36 gop)
read -r gop_wall gop_cpu gop_faults <<<"$times"
echo "$(machine), best of $runs"
printf '%-5s %10s %10s %12s\n' clock frame_s gop_s frame/gop
printf '%-5s %10.3f %10.3f %12.2f\n' wall "$frame_wall" "$gop_wall" "$(echo "$frame_wall / $gop_wall" | bc -l)"
printf '%-5s %10.3f %10.3f %12.2f\n' cpu "$frame_cpu" "$gop_cpu" "$(echo "$frame_cpu / $gop_cpu" | bc -l)"
printf '%-5s %10d %10d %12.2f\n' faults "$frame_faults" "$gop_faults" "$(echo "$frame_faults / $gop_faults" | bc -l)"
rm -f "$work/frame_out.avi" "$work/gop_out.avi"
