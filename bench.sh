#!/usr/bin/env bash
# Builds the benchmarks optimised in build/bench and runs them (all, or those matching $1).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYK_TESTS=OFF -DVYK_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
# bench/ and the benchmarks of the application's folders.
while IFS= read -r b; do
  [[ -z "${1:-}" || "$b" == *"$1"* ]] || continue
  "$b" --benchmark_counters_tabular=true
done < <(find "$build" -name '*_bench' -type f -executable | sort)
