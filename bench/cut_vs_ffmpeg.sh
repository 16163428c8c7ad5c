#!/usr/bin/env bash
# Times the editing engine cutting 10 s..110 s of a 2-minute 1080p H.264/AAC file at GOP accuracy
# (MP4, MKV and TS versions) against `ffmpeg -ss 10 -to 110 -i in -c copy` and against `cp` of the
# same file, and prints the ratios, in wall-clock and in CPU seconds (user and system), best of N each,
# with the fewest minor page faults of the runs beside them (in process: from Start to the stop).
#   In process: the engine's time runs from Start to its stop callback, as the program sees it (the
#   program loads the module once, when it starts), against `cp` of the kept bytes (the time of `cp`
#   of the whole file times the share kept). Target: at most 1.2.
#   Whole process: the driver run as a command, module load included, against ffmpeg's command.
#   Target: at most 0.5.
#   Then smart_cut.sh's figure: the frame-accurate cut against the key-frame cut of the same range
#   (the engine cuts AVI and ASF at any frame, these containers at key frames). Target: at most 1.3.
#   bench/cut_vs_ffmpeg.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/driver.sh
source "$(dirname "$0")/driver.sh"

# The source: 2 minutes of 1080p H.264 (2 s groups of pictures, B-frames) with AAC, made once.
make_source
for ext in mkv ts; do
  [ -s "$work/source.$ext" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -i "$src" -c copy "$work/source.$ext"
done

ratio() {
  printf '%.2f' "$(echo "$1 / $2" | bc -l)"
}

# One line of figures: FILE CLOCK ENGINE CP_WHOLE_FILE PROCESS FFMPEG, and on the wall-clock line the
# minor page faults ENGINE_FAULTS PROCESS_FAULTS FFMPEG_FAULTS.
row() {
  local cp_kept per_cp
  cp_kept=$(echo "$4 * $kept" | bc -l)
  # A copy too short for the clock's resolution reads 0.
  if (( $(echo "$cp_kept > 0" | bc -l) )); then per_cp=$(ratio "$3" "$cp_kept"); else per_cp=-; fi
  printf '%-5s %-5s %9.3f %9.3f %9.3f %9.3f %12s %14s %9s %9s %9s\n' "$1" "$2" "$3" "$cp_kept" "$5" "$6" "$per_cp" \
    "$(ratio "$5" "$6")" "${7:-}" "${8:-}" "${9:-}"
}

echo "$(machine), best of $runs"
printf '%-5s %-5s %9s %9s %9s %9s %12s %14s %9s %9s %9s\n' file clock engine cp_kept process ffmpeg engine/cp \
  process/ffmpeg engine_pf process_pf ffmpeg_pf
for ext in mp4 mkv ts; do
  in="$work/source.$ext"
  cat "$in" >/dev/null
  times=$(best_engine "$driver" "$module" "$in" "$work/engine_out.$ext" 10 110)
  read -r engine_wall engine_cpu engine_faults <<<"$times"
  kept=$(echo "$(stat -c %s "$work/engine_out.$ext") / $(stat -c %s "$in")" | bc -l)
  times=$(best_process "$driver" "$module" "$in" "$work/engine_out.$ext" 10 110)
  read -r process_wall process_cpu process_faults <<<"$times"
  times=$(best_process ffmpeg -hide_banner -loglevel error -nostdin -y -ss 10 -to 110 \
    -i "$in" -c copy "$work/ffmpeg_out.$ext")
  read -r ffmpeg_wall ffmpeg_cpu ffmpeg_faults <<<"$times"
  times=$(best_process cp "$in" "$work/cp_out.$ext")
  read -r cp_wall cp_cpu _ <<<"$times"
  row "$ext" wall "$engine_wall" "$cp_wall" "$process_wall" "$ffmpeg_wall" "$engine_faults" "$process_faults" \
    "$ffmpeg_faults"
  row "$ext" cpu "$engine_cpu" "$cp_cpu" "$process_cpu" "$ffmpeg_cpu"
done
rm -f "$work"/engine_out.* "$work"/ffmpeg_out.* "$work"/cp_out.*

echo
"$(dirname "$0")/smart_cut.sh" "$build"
