#!/usr/bin/env bash
# Times the editing engine cutting 10 s..110 s of a 2-minute 1080p H.264/AAC file at GOP accuracy
# (MP4, MKV and TS versions) against `ffmpeg -ss 10 -to 110 -i in -c copy` and against `cp` of the
# same file, and prints the ratios. Targets: no slower than ffmpeg's stream copy, and within 1.5x of
# `cp` of the kept bytes. The engine's time runs from Start to its stop callback, as the program
# sees it (the program loads the module once, when it starts); the others are whole commands.
#   bench/cut_vs_ffmpeg.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/driver.sh
source "$(dirname "$0")/driver.sh"

# The source: 2 minutes of 1080p H.264 (2 s groups of pictures, B-frames) with AAC, made once.
src="$work/source.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1920x1080:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v libx264 -preset ultrafast -b:v 8M -g 50 -bf 2 -pix_fmt yuv420p -c:a aac -b:a 128k "$src"
fi
for ext in mkv ts; do
  [ -s "$work/source.$ext" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -i "$src" -c copy "$work/source.$ext"
done

# Best of N wall-clock seconds of a command, with the page cache warm.
best() {
  local best_time="" t0 t1 elapsed
  for _ in $(seq "$runs"); do
    clear_outputs
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s.%N)
    elapsed=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best_time" ] || (( $(echo "$elapsed < $best_time" | bc -l) )); then best_time=$elapsed; fi
  done
  echo "$best_time"
}


printf '%-5s %10s %10s %10s %12s %14s\n' file engine_s ffmpeg_s cp_s engine/ffmpeg engine/cp_kept
for ext in mp4 mkv ts; do
  in="$work/source.$ext"
  cat "$in" >/dev/null
  engine=$(best_engine "$driver" "$module" "$in" "$work/engine_out.$ext" 10 110)
  kept=$(echo "$(stat -c %s "$work/engine_out.$ext") / $(stat -c %s "$in")" | bc -l)
  ffm=$(best ffmpeg -hide_banner -loglevel error -nostdin -y -ss 10 -to 110 -i "$in" -c copy "$work/ffmpeg_out.$ext")
  cpt=$(best cp "$in" "$work/cp_out.$ext")
  cp_kept=$(echo "$cpt * $kept" | bc -l)
  printf '%-5s %10.3f %10.3f %10.3f %12.2f %14.2f\n' "$ext" "$engine" "$ffm" "$cpt" \
    "$(echo "$engine / $ffm" | bc -l)" "$(echo "$engine / $cp_kept" | bc -l)"
done
rm -f "$work"/engine_out.* "$work"/ffmpeg_out.* "$work"/cp_out.*
