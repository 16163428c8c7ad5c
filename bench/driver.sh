# Shared by the engine benchmarks (sourced): configures a Release build unless one is given, builds
# the engine module and the small driver (engine_cut.cpp, a target of the build), and times the
# driver best of N.
# Sets: top, build, work, runs, module, driver.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$top/build/release}"
work="${BENCH_DIR:-$build/bench}"
runs="${BENCH_RUNS:-3}"
mkdir -p "$work"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCLIPWRIGHT_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target KVN_EditEngine engine_cut >/dev/null
module="$build/bin/KVN_EditEngine.so"
driver="$build/bin/engine_cut"

# Every timed run writes a new file, as a user's cut does: earlier outputs are removed first.
clear_outputs() {
  rm -f "$work"/*_out.*
}

# Best of N of the seconds the driver prints.
best_engine() {
  local best_time="" t
  for _ in $(seq "$runs"); do
    clear_outputs
    t=$("$@") || { echo "failed: $*" >&2; exit 1; }
    if [ -z "$best_time" ] || (( $(echo "$t < $best_time" | bc -l) )); then best_time=$t; fi
  done
  echo "$best_time"
}
