#!/usr/bin/env bash
# Times a frame-accurate cut of a 2-minute 720p MPEG-4 Part 2 AVI at points between key frames
# against the key-frame (GOP) cut of the same range by the same engine, and prints the ratio.
# Target: the frame-accurate cut within 1.3x of the GOP cut. The source has no B-frames (video
# with B-frames is cut at key frames). Times run from Start to the engine's stop callback.
#   bench/smart_cut.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build/release}"
work="${BENCH_DIR:-$build/bench}"
runs="${BENCH_RUNS:-3}"
mkdir -p "$work"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPWRIGHT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target KVN_EditEngine base >/dev/null
module="$build/bin/KVN_EditEngine.so"
driver="$work/engine_cut"
if [ ! -x "$driver" ] || [ "$top/bench/engine_cut.cpp" -nt "$driver" ]; then
  # shellcheck disable=SC2046
  g++ -std=c++20 -O2 -fPIC -I "$top/src" "$top/bench/engine_cut.cpp" "$build/lib/libbase.a" \
    $(pkg-config --cflags --libs Qt6Core) -ldl -o "$driver"
fi

# The source: 2 minutes of 720p MPEG-4 Part 2 (XVID tag, 1 s groups of pictures) with MP3, made once.
src="$work/source_asp.avi"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v mpeg4 -vtag XVID -q:v 4 -g 25 -bf 0 -c:a libmp3lame -b:a 128k "$src"
fi
cat "$src" >/dev/null

# Best of N of the seconds the driver prints.
best_engine() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    t=$("$@") || { echo "failed: $*" >&2; exit 1; }
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  echo "$best_time"
}

# 10.52 s and 110.36 s lie between key frames (every second).
frame=$(best_engine "$driver" "$module" "$src" "$work/frame_out.avi" 10.52 110.36 frame)
gop=$(best_engine "$driver" "$module" "$src" "$work/gop_out.avi" 10.52 110.36 gop)
printf '%10s %10s %12s\n' frame_s gop_s frame/gop
printf '%10.3f %10.3f %12.2f\n' "$frame" "$gop" "$(echo "$frame / $gop" | bc -l)"
rm -f "$work/frame_out.avi" "$work/gop_out.avi"
