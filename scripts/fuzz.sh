#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while
# (default 60 seconds in all; FUZZ_SECONDS overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz
seconds="${FUZZ_SECONDS:-60}"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUIRE_FUZZ=ON -DQUIRE_TESTS=OFF -DQUIRE_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"${QUIRE_JOBS:-$(nproc)}"
mkdir -p build-fuzz/seeds build-fuzz/corpus
build-fuzz/fuzz/make_fuzz_seeds build-fuzz/seeds >/dev/null
for target in build-fuzz/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  echo "Fuzzing $(basename "$target") for ${seconds}s"
  log="build-fuzz/$(basename "$target").log"
  if ! "$target" -max_total_time="$seconds" -max_len=110000 -print_final_stats=1 \
      build-fuzz/corpus build-fuzz/seeds >"$log" 2>&1; then
    tail -n 40 "$log"
    exit 1
  fi
  tail -n 3 "$log"
done
