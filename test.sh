#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize and
# runs the whole test suite through ctest. The benchmarks are built optimised in build/bench, as
# bench.sh builds them, and each runs briefly, only to show that it still runs (bench.sh measures).
# Exits non-zero on any failure. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

jobs=$(nproc)
# Let checkouts in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
root=$PWD
build=build/sanitize
# The benchmarks are no part of the sanitizer build: they are built below, optimised.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYK_SANITIZE=ON -DVYK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# The benchmarks, as bench.sh builds them; each runs its cases once, for the least time, all at
# once (their figures mean nothing here), with its output in build/bench/runs.
bench=build/bench
cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYK_TESTS=OFF -DVYK_BENCH=ON >/dev/null
cmake --build "$bench" -j "$jobs"
rm -rf "$bench/runs" && mkdir -p "$bench/runs"
find "$bench" -name '*_bench' -type f -executable | sort >"$bench/runs/list"
if ! QT_QPA_PLATFORM=offscreen xargs -P "$jobs" -I{} sh -c \
    'log="$2/runs/$(basename "$1").log"; "$1" --benchmark_min_time=0 >"$log" 2>&1 || { cat "$log"; echo "benchmark failed: $1"; exit 1; }' \
    _ {} "$bench" <"$bench/runs/list"; then
  exit 1
fi
echo "$(wc -l <"$bench/runs/list") benchmarks ran"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Scratch files of the tests stay inside this build, away from other runs on the machine.
export TEST_TMPDIR="$PWD/$build/tmp"
rm -rf "$TEST_TMPDIR" && mkdir -p "$TEST_TMPDIR"
# Qt wants a private runtime folder; without one every test process warns about it.
export XDG_RUNTIME_DIR="$TEST_TMPDIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@")

# The compile-only check of the other processor architectures, where the tree has one.
if [[ -x tools/cross-check.sh ]]; then
  "$root/tools/cross-check.sh"
fi
