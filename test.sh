#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in build/sanitize and
# runs the whole test suite through ctest. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

jobs=$(nproc)
# Let checkouts in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=build/sanitize
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYK_SANITIZE=ON -DVYK_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Scratch files of the tests stay inside this build, away from other runs on the machine.
export TEST_TMPDIR="$PWD/$build/tmp"
rm -rf "$TEST_TMPDIR" && mkdir -p "$TEST_TMPDIR"
# Qt wants a private runtime folder; without one every test process warns about it.
export XDG_RUNTIME_DIR="$TEST_TMPDIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 "$@"

# ThreadSanitizer: the threaded tests (the library's threads, pools and counters, the component
# signals, the document and its worker) in a build of their own, only those to keep the run short.
cd "$OLDPWD"
tsan=build/tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVYK_TSAN=ON -DVYK_BENCH=OFF >/dev/null
cmake --build "$tsan" -j "$jobs" --target vyk_tsan_tests
# Potential deadlocks (lock-order cycles) are not checked here: the document takes the scene's lock
# around group signals, and the worker its control and work mutexes, in both orders on one thread.
export TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=0:suppressions=$PWD/tools/tsan_suppressions.txt"
unset ASAN_OPTIONS
export TEST_TMPDIR="$PWD/$tsan/tmp"
rm -rf "$TEST_TMPDIR" && mkdir -p "$TEST_TMPDIR"
export XDG_RUNTIME_DIR="$TEST_TMPDIR/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
ctest --test-dir "$tsan/libvyk/tests" --output-on-failure -j "$jobs" --timeout 600 \
      -R '^(ThreadTest|ThreadPoolTest|MutexTest|SemaphoreTest|CoreTest)\.'
ctest --test-dir "$tsan/component/tests" --output-on-failure -j "$jobs" --timeout 600 -R '^(Signal|SectionLock)\.'
ctest --test-dir "$tsan/apps/vyk3d/vyk3d/document/tests" --output-on-failure -j "$jobs" --timeout 600 \
      -E '^fuzz_|_xtest$'
