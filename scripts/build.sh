#!/usr/bin/env bash
# Configures Kavenor into build/ and builds the targets named as arguments: `kavenor` for the
# program alone; with none named, everything (the program, its tests and its benchmarks).
set -euo pipefail
cd "$(dirname "$0")/.."
# Once configured, the build itself configures again whenever a CMake file has changed.
[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build build -j"$(nproc)" "${targets[@]}"
