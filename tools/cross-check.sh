#!/usr/bin/env bash
# Compiles every library source of the folders that must build on any processor (geometry, libvyk,
# calibration, component, webviewer) for 64-bit ARM, with the project's warnings as errors, so that
# processor-specific code outside its architecture guard shows up on an x86 machine. Compile only:
# neither Qt nor ARM libraries are needed; the third-party headers are the host's (zlib, libpng,
# libjpeg, libtiff, LAPACKE, cminpack, and for the tests GoogleTest and CGAL), found after the
# cross compiler's own.
# Usage: tools/cross-check.sh [--tests] [jobs]
#   --tests  also checks the syntax of the folders' test sources
#   CROSS_CXX overrides the compiler (default aarch64-linux-gnu-g++).
set -euo pipefail
cd "$(dirname "$0")/.."

tests=0
if [[ "${1:-}" == "--tests" ]]; then
  tests=1
  shift
fi
jobs=${1:-4}
cxx=${CROSS_CXX:-aarch64-linux-gnu-g++}
if ! command -v "$cxx" >/dev/null; then
  echo "cross-check: $cxx not found; tools/install-deps.sh installs g++-aarch64-linux-gnu" >&2
  exit 2
fi
host=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
flags=(-std=c++20 -Wall -Wextra -Werror -I. -idirafter /usr/include/cminpack-1
       -idirafter /usr/include -idirafter "/usr/include/$host")
folders=(geometry libvyk calibration component webviewer)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export cxx out

# Runs "$cxx <flags> <mode...> <file>" on every file given on stdin, jobs at a time; stops at the
# first failure.
check() {
  xargs -P "$jobs" -I{} sh -c '"$cxx" "$@" {} || { echo "cross-check FAILED: {}" >&2; exit 255; }' sh "$@"
}

files=()
for folder in "${folders[@]}"; do
  files+=("$folder"/*.cpp)
done
printf '%s\n' "${files[@]}" |
  check "${flags[@]}" -O2 -c -o /dev/null
echo "cross-check: ${#files[@]} library sources compile for $("$cxx" -dumpmachine)"

if [[ $tests -eq 1 ]]; then
  test_files=()
  for folder in "${folders[@]}"; do
    test_files+=("$folder"/tests/*.cpp)
  done
  # The definitions the tests get from their CMakeLists.txt; their values do not matter here.
  # -Wno-psabi: notes on how the ARM ABI passes small structs.
  printf '%s\n' "${test_files[@]}" |
    check "${flags[@]}" -Wno-psabi -fsyntax-only -DVYK_TEST_DATA='""' -DVCOM_SAMPLE_FULL='""' \
      -DVCOM_SAMPLE_NOEXIT='""' -DVCOM_SAMPLE_NOENTRIES='""' -DVCOM_SAMPLE_FAILING='""'
  echo "cross-check: ${#test_files[@]} test sources pass the syntax check for $("$cxx" -dumpmachine)"
fi
