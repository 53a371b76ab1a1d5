#!/usr/bin/env bash
# Builds everything with AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer into
# build-asan/ and runs all tests there: a report from a test, or from the program or its
# synthesis process while a test runs them, fails that test. The benchmarks, whose figures mean
# nothing in such a build, are left out. Run scripts/install-deps.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
# Optimised less and with line tables only, it builds a good deal faster; the reports still name
# the function and line of every frame.
[ -f build-asan/CMakeCache.txt ] ||
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVENOR_SANITIZE=ON \
    -DKAVENOR_BENCH=OFF -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build build-asan -j"$(nproc)"
cd build-asan
ctest --output-on-failure
