#!/usr/bin/env bash
# Fails when the engine's module needs FFmpeg's libraries itself: it loads them at its first FFmpeg
# call, through a stub for each FFmpeg function it calls (listed in LazyAvFunctions.h).
#   check_module_loads_ffmpeg_late.sh <module>
set -euo pipefail
if found="$(readelf -d "$1" | grep -E 'NEEDED.*lib(avformat|avcodec|avutil)\.so')"; then
  echo "$1 needs:" >&2
  echo "$found" >&2
  echo "FFmpeg functions it calls without a stub:" >&2
  nm -D --undefined-only "$1" | grep -E ' (av|avcodec|avformat|avio)_' >&2 || true
  exit 1
fi
