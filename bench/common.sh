# Shared opening of the benchmark scripts (sourced with the script's own arguments): the tree's top,
# the build folder (the first argument, default build/release, configured here as a Release build
# without tests when it holds none) and the work folder for generated media and outputs.
# Sets: top, build, work. bench_build TARGET... builds what a benchmark runs; run_once times a whole
# command.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build/release}"
work="${BENCH_DIR:-$build/bench}"
mkdir -p "$work"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPWRIGHT_TESTS=OFF >/dev/null
fi

bench_build() {
  cmake --build "$build" --target "$@" >/dev/null
}

# "WALL CPU MINOR_FAULTS" of one run of a whole command, appended to FILE: run_once FILE COMMAND...
run_once() {
  local file="$1" timing="$work/time.txt" wall user sys faults
  shift
  /usr/bin/time -f '%e %U %S %R' -o "$timing" "$@" >/dev/null 2>"$work/errors.txt" || {
    cat "$work/errors.txt" >&2
    echo "failed: $*" >&2
    exit 1
  }
  read -r wall user sys faults <"$timing"
  echo "$wall $(echo "$user + $sys" | bc -l) $faults" >>"$file"
}
