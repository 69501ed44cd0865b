#!/usr/bin/env bash
# Builds the benchmarks optimised in build/bench and runs them (all, or those matching $1).
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVYK_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/*_bench; do
  [[ -z "${1:-}" || "$b" == *"$1"* ]] || continue
  "$b" --benchmark_counters_tabular=true
done
