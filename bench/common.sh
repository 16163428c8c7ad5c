# Shared opening of the benchmark scripts (sourced with the script's own arguments): the tree's top,
# the build folder (the first argument, default build/release, configured here as a Release build
# without tests when it holds none) and the work folder for generated media and outputs.
# Sets: top, build, work. bench_build TARGET... builds what a benchmark runs.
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
