#!/usr/bin/env bash
# Builds the application in build/release and starts it; arguments go to the application.
# Only what the application needs is built here: the tests and benchmarks are test.sh's and
# bench.sh's business, so a first start stays quick.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

# Let checkouts in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYK_TESTS=OFF -DVYK_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

app="$build/apps/vyk3d/vyk3d/vyk3d"
if [[ ! -x "$app" ]]; then
  echo "The libraries are built; the application itself is not part of the tree yet."
  exit 0
fi
exec "$app" "$@"
