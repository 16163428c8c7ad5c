#!/usr/bin/env bash
# Times, on a timeline of 500 markers over a 2-minute file, the Undo of Clear All Markers, the Undo
# of Invert Time Line Fragments and one range removal across all markers against loading the same
# timeline into the timeline control (LoadTimelineXml), and prints each ratio. Target: within 3x.
#   bench/marker_edit.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build/release}"
work="${BENCH_DIR:-$build/bench}"
runs="${BENCH_RUNS:-5}"
mkdir -p "$work"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPWRIGHT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target marker_edit_bench >/dev/null

src="$work/markers_source.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=320x240:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -b:a 64k "$src"
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/marker_edit_bench" "$src" "$runs"
