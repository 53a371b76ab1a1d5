#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each, or the one named, for
# the given seconds (default 300) from its seed corpus in fuzz/corpus/<target>/. What a run adds
# to the corpus stays in build-fuzz/corpus/<target>/; an input that makes a target fail goes to
# build-fuzz/findings/<target>/ and the script fails. Each run's output is in
# build-fuzz/<target>.log. Targets: timed_lines cue_blocks code_page control_tags speaking film.
#   bash scripts/fuzz.sh [seconds] [target]
# With ESPEAK_SOURCE set to espeak-ng's source of the installed version (apt-get source
# espeak-ng), espeak-ng is built instrumented, so the sanitizers see inside it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
targets=(${2:-timed_lines cue_blocks code_page control_tags speaking film film_copy})
bash scripts/install-deps.sh
cmake --no-warn-unused-cli -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVENOR_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DKAVENOR_BENCH=OFF \
  -DKAVENOR_FUZZ_ESPEAK_SOURCE="${ESPEAK_SOURCE:+$(realpath "$ESPEAK_SOURCE")}" >/dev/null
build=()
for t in "${targets[@]}"; do
  build+=(--target "fuzz_$t")
done
cmake --build build-fuzz -j"$(nproc)" "${build[@]}"

cd build-fuzz
# Leaks count as faults; undefined behaviour stops the run with its stack.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=()
for t in "${targets[@]}"; do
  mkdir -p "corpus/$t" "findings/$t"
  # Speaking a long line takes espeak-ng a while; an input that takes another target seconds
  # is a hang.
  timeout=5
  [ "$t" = speaking ] && timeout=20
  echo "fuzz_$t: ${seconds} s"
  if "fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -print_final_stats=1 \
      -artifact_prefix="findings/$t/" "corpus/$t" "../fuzz/corpus/$t" >"$t.log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$t.log"
    echo "  corpus: $(ls "corpus/$t" | wc -l) inputs found so far, $(ls "../fuzz/corpus/$t" | wc -l) seeds"
  else
    tail -60 "$t.log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in build-fuzz/findings/)" >&2
  exit 1
fi
