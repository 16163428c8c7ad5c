#!/usr/bin/env bash
# Times, on a timeline of 500 markers over a 2-minute file, the Undo of Clear All Markers, the Undo
# of Invert Time Line Fragments and one range removal across all markers against loading the same
# timeline into the timeline control (LoadTimelineXml), and prints each ratio. Target: within 3x.
#   bench/marker_edit.sh [BUILD_DIR]      (default: build/release, configured and built here)
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
runs="${BENCH_RUNS:-5}"
bench_build marker_edit_bench

src="$work/markers_source.mp4"
if [ ! -s "$src" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y \
    -f lavfi -i "testsrc2=size=320x240:rate=25:duration=120" -f lavfi -i "sine=frequency=440:duration=120" \
    -c:v libx264 -preset ultrafast -g 50 -pix_fmt yuv420p -c:a aac -b:a 64k "$src"
fi
QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$build/bin/marker_edit_bench" "$src" "$runs"
