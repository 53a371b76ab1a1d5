#!/usr/bin/env bash
# Builds the fuzz target with clang into build-fuzz/ and runs it for a while (default 300 s) from
# the seed corpus in fuzz/corpus/speaking/; what it finds goes to build-fuzz/. With espeak-ng's
# source of the installed version as the second argument (apt-get source espeak-ng), espeak-ng is
# built instrumented, so the sanitizers see inside it.
#   bash scripts/fuzz.sh [seconds] [espeak-ng source folder]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
espeak_source=${2:-}
bash scripts/install-deps.sh clang libclang-rt-14-dev
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVENOR_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKAVENOR_FUZZ_ESPEAK_SOURCE="${espeak_source:+$(realpath "$espeak_source")}" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_speaking
mkdir -p build-fuzz/corpus/speaking
cd build-fuzz
ASAN_OPTIONS=detect_leaks=0 fuzz/fuzz_speaking -max_total_time="$seconds" -timeout=20 \
  corpus/speaking ../fuzz/corpus/speaking
