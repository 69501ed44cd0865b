#!/usr/bin/env bash
# Builds the application in build/release and starts it; arguments go to the application.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"

app="$build/apps/vyk3d/vyk3d/vyk3d"
if [[ ! -x "$app" ]]; then
  echo "The libraries are built; the application itself is not part of the tree yet."
  exit 0
fi
exec "$app" "$@"
