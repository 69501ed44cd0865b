#!/usr/bin/env bash
# Compiles every library source of the folders that must build on any processor (geometry, libvyk,
# calibration, component, webviewer) for 64-bit ARM, with the project's warnings as errors, so that
# processor-specific code outside its architecture guard shows up on an x86 machine. Compile only:
# neither Qt nor ARM libraries are needed; the third-party headers are the host's (zlib, libpng,
# libjpeg, libtiff, LAPACKE, cminpack), found after the cross compiler's own.
# Usage: tools/cross-check.sh [jobs]   (CROSS_CXX overrides the compiler)
set -euo pipefail
cd "$(dirname "$0")/.."

cxx=${CROSS_CXX:-aarch64-linux-gnu-g++}
if ! command -v "$cxx" >/dev/null; then
  echo "cross-check: $cxx not found; tools/install-deps.sh installs g++-aarch64-linux-gnu" >&2
  exit 2
fi
jobs=${1:-4}
host=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
flags=(-std=c++20 -O2 -Wall -Wextra -Werror -I. -idirafter /usr/include/cminpack-1
       -idirafter /usr/include -idirafter "/usr/include/$host")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

files=()
for folder in geometry libvyk calibration component webviewer; do
  files+=("$folder"/*.cpp)
done
export cxx out
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} sh -c '"$cxx" "$@" -c {} -o "$out/$(echo {} | tr / _).o" || { echo "FAILED: {}" >&2; exit 255; }' \
    sh "${flags[@]}"
echo "cross-check: ${#files[@]} sources compile for $("$cxx" -dumpmachine)"
