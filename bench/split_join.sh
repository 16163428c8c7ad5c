#!/usr/bin/env bash
# Times the editing engine splitting a 20-minute 1080p H.264/AAC file (MP4 and MKV: cut_vs_ffmpeg.sh's
# 2-minute source ten times over) into 10 parts at key frames against ffmpeg's segment muxer cutting
# it every 120 s (`-f segment -segment_time 120 -reset_timestamps 1 -c copy`), then joining those 10
# parts into one file against ffmpeg's concat demuxer (`-f concat -i list -c copy`). Whole process each:
# the driver (engine_cut.cpp) run as a command, module load included, against ffmpeg's command, the
# two in turn, median of N (BENCH_RUNS, default 5) of the wall-clock and CPU (user + system) seconds
# and of the minor page faults, and the system calls that write (write, pwrite64, writev, pwritev) of
# one more run of each under strace, when strace is installed. Target: the split's CPU at most 0.6 of
# ffmpeg's.
#   bench/split_join.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/driver.sh
source "$(dirname "$0")/driver.sh"
runs="${BENCH_RUNS:-5}"

make_source
long="$work/long.mp4"
[ -s "$long" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -stream_loop 9 -i "$src" -c copy "$long"
[ -s "$work/long.mkv" ] || ffmpeg -hide_banner -loglevel error -nostdin -y -i "$long" -c copy "$work/long.mkv"

# The median of the numbers on standard input.
median() {
  sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs the engine's and ffmpeg's job in turn N times, each after `prepare_JOB engine|ffmpeg` (which
# clears that side's outputs), and sets `medians` to "ENGINE_WALL ENGINE_CPU ENGINE_FAULTS FFMPEG_WALL
# FFMPEG_CPU FFMPEG_FAULTS" and `calls` to "ENGINE_WRITES FFMPEG_WRITES". pair JOB, with the commands
# in the arrays engine_JOB and ffmpeg_JOB.
pair() {
  local -n engine_command="engine_$1" ffmpeg_command="ffmpeg_$1"
  local a="$work/pair_engine.txt" b="$work/pair_ffmpeg.txt" f column
  : >"$a"
  : >"$b"
  for _ in $(seq "$runs"); do
    "prepare_$1" engine
    run_once "$a" "${engine_command[@]}"
    "prepare_$1" ffmpeg
    run_once "$b" "${ffmpeg_command[@]}"
  done
  medians=""
  for f in "$a" "$b"; do
    for column in 1 2 3; do medians+="$(cut -d' ' -f"$column" "$f" | median) "; done
  done
  rm -f "$a" "$b"
  calls=""
  "prepare_$1" engine
  calls+="$(write_calls "${engine_command[@]}") "
  "prepare_$1" ffmpeg
  calls+="$(write_calls "${ffmpeg_command[@]}")"
}

# The system calls that wrote to a file in one run of a whole command, its threads included; "-"
# without strace.
write_calls() {
  local trace="$work/strace.txt"
  if ! command -v strace >/dev/null; then
    echo -
    return
  fi
  strace -f -c -e trace=write,pwrite64,writev,pwritev,pwritev2 -o "$trace" "$@" >/dev/null 2>"$work/errors.txt" || {
    cat "$work/errors.txt" >&2
    echo "failed: $*" >&2
    exit 1
  }
  awk '$NF == "total" { print $(NF - 1) }' "$trace"
  rm -f "$trace"
}

prepare_split() {
  rm -rf "${work:?}/$1_parts"
  mkdir -p "$work/$1_parts"
}
prepare_join() {
  rm -f "$work/$1_joined".*
}

ratio() {
  printf '%.2f' "$(echo "$1 / $2" | bc -l)"
}

# One line of figures: FILE JOB, the medians and the write calls.
row() {
  local ew ec ef fw fc ff en fn
  read -r ew ec ef fw fc ff <<<"$medians"
  read -r en fn <<<"$calls"
  printf '%-5s %-5s %9.3f %9.3f %9s %9.3f %9.3f %9s %9d %9d %9s %9s\n' "$1" "$2" "$ew" "$fw" "$(ratio "$ew" "$fw")" \
    "$ec" "$fc" "$(ratio "$ec" "$fc")" "$ef" "$ff" "$en" "$fn"
}

echo "$(machine), median of $runs, whole process"
printf '%-5s %-5s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s\n' file job engine_s ffmpeg_s wall_x engine_cpu ffmpeg_cpu \
  cpu_x engine_pf ffmpeg_pf engine_wr ffmpeg_wr
for ext in mp4 mkv; do
  in="$work/long.$ext"
  cat "$in" >/dev/null
  engine_split=("$driver" "$module" --split 10 "$in" "$work/engine_parts")
  ffmpeg_split=(ffmpeg -hide_banner -loglevel error -nostdin -y -i "$in" -map 0 -c copy -f segment -segment_time 120
    -reset_timestamps 1 "$work/ffmpeg_parts/part%03d.$ext")
  pair split
  row "$ext" split
  # The engine's parts joined again, by both.
  mapfile -t parts < <(find "$work/engine_parts" -name "part*.$ext" | sort)
  printf "file '%s'\n" "${parts[@]}" >"$work/parts.txt"
  engine_join=("$driver" "$module" --join "$work/engine_joined.$ext" "${parts[@]}")
  ffmpeg_join=(ffmpeg -hide_banner -loglevel error -nostdin -y -f concat -safe 0 -i "$work/parts.txt" -map 0 -c copy
    "$work/ffmpeg_joined.$ext")
  pair join
  row "$ext" join
done
rm -rf "$work/engine_parts" "$work/ffmpeg_parts" "$work"/*_joined.* "$work/parts.txt" "$work/time.txt" \
  "$work/errors.txt"
echo "target: the split's CPU at most 0.6x ffmpeg's segment muxer"
