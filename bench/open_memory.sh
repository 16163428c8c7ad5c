#!/usr/bin/env bash
# Starts the program offscreen with a fresh HOME on a 20 s 3840x2160 and on a 2-minute 1920x1080
# H.264/AAC MP4, waits until the player shows its first picture and the timeline's strip has its
# thumbnails and lets it run on to the end of its first 30 s (what runs ahead of a paused player fills
# up meanwhile), and prints the program's peak memory (VmHWM) against the maximum resident size of
# `ffmpeg -i F -t 10 -pix_fmt bgra -f null -` (target: at most 2.5x), and the time from the start to
# the first picture against `ffprobe -show_streams` plus `ffmpeg -frames:v 1` (target: at most 3x).
#   bench/open_memory.sh [BUILD_DIR]      (default: build/release, configured and built here)
# BENCH_WINDOW: seconds from the start over which the peak is taken (default 30), BENCH_BOUND: seconds
# allowed for both signals (default 120).
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
window="${BENCH_WINDOW:-30}"
bound="${BENCH_BOUND:-120}"
bench_build clipwright
program="$build/bin/clipwright"

# name size seconds
media() {
  local out="$work/$1"
  if [ ! -s "$out" ]; then
    ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=$2:rate=25:duration=$3" \
      -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$3" -c:v libx264 -preset ultrafast -g 50 \
      -pix_fmt yuv420p -c:a aac -b:a 128k "$out"
  fi
  cat "$out" >/dev/null
  echo "$out"
}

home=""
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  [ -z "$home" ] || rm -rf "$home"
}
trap cleanup EXIT

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
hwm_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }

# Prints "peak-KiB first-picture-ms" of the program on one file.
measure_program() {
  local file="$1" t0 first="" thumbs="" peak=0 now
  home="$(mktemp -d)"
  mkdir -p "$home/Documents"
  t0=$(now_ms)
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_DOCUMENTS_DIR HOME="$home" \
    QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES="clipwright.filters.renderer.debug=true
clipwright.slider.thumbs.debug=true" \
    "$program" "$file" >"$home/output.txt" 2>&1 &
  pid=$!
  while [ -z "$first" ] || [ -z "$thumbs" ]; do
    now=$(now_ms)
    if [ -z "$first" ] && grep -q "first picture shown" "$home/output.txt"; then first=$((now - t0)); fi
    if [ -z "$thumbs" ] && grep -q "thumbnails ready" "$home/output.txt"; then thumbs=$((now - t0)); fi
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended early on $file:" >&2
      tail -n 30 "$home/output.txt" >&2
      exit 1
    fi
    if (( now - t0 > bound * 1000 )); then
      echo "no first picture and thumbnails within $bound s on $file:" >&2
      tail -n 30 "$home/output.txt" >&2
      exit 1
    fi
    sleep 0.01
  done
  now=$(now_ms)
  if (( now - t0 < window * 1000 )); then sleep "$(echo "($window * 1000 - ($now - $t0)) / 1000" | bc -l)"; fi
  peak=$(hwm_kib "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  rm -rf "$home"
  home=""
  echo "$peak $first"
}

# Maximum resident KiB of ffmpeg decoding the first 10 s to BGRA.
measure_ffmpeg() {
  /usr/bin/time -f %M ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -t 10 -pix_fmt bgra -f null - 2>&1 \
    >/dev/null | tail -n 1
}

# Milliseconds of ffprobe plus one decoded picture.
measure_reference_ms() {
  local t0
  t0=$(now_ms)
  ffprobe -v error -show_streams "$1" >/dev/null
  ffmpeg -hide_banner -loglevel error -nostdin -i "$1" -frames:v 1 -f null - >/dev/null
  echo $(( $(now_ms) - t0 ))
}

printf '%-6s %12s %12s %7s %14s %14s %7s\n' file 'peak MiB' 'ffmpeg MiB' ratio 'first pic ms' 'reference ms' ratio
for media in "2160p open_2160p.mp4 3840x2160 20" "1080p open_1080p.mp4 1920x1080 120"; do
  read -r label name size seconds <<<"$media"
  file=$(media "$name" "$size" "$seconds")
  read -r peak first <<<"$(measure_program "$file")"
  ffm=$(measure_ffmpeg "$file")
  ref=$(measure_reference_ms "$file")
  printf '%-6s %12.0f %12.0f %7.2f %14d %14d %7.2f\n' "$label" "$(echo "$peak / 1024" | bc -l)" \
    "$(echo "$ffm / 1024" | bc -l)" "$(echo "$peak / $ffm" | bc -l)" "$first" "$ref" "$(echo "$first / $ref" | bc -l)"
done
echo "targets: peak at most 2.5x ffmpeg's, first picture at most 3x the reference"
