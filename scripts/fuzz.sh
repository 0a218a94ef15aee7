#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with the address and undefined-
# behaviour sanitizers) in build-fuzz and runs each one from its corpus in
# the tree, fuzz/corpus/<target>/, with its dictionary fuzz/<target>.dict
# and its extra flags fuzz/<target>.options where there are such files.
#
#   scripts/fuzz.sh            each target FUZZ_SECONDS seconds (default 30),
#                              one process: what CI runs
#   scripts/fuzz.sh SECONDS    each target SECONDS seconds with FUZZ_WORKERS
#                              processes (default 6), for a long local run
#
# FUZZ_TARGETS="a_fuzz b_fuzz" picks targets. New inputs go to
# build-fuzz/corpus/<target>/ (kept between runs, never into the tree); a
# finding (crash, leak, timeout, out of memory) is kept in
# build-fuzz/findings/<target>/ and makes the script fail. At the end it
# prints the runs, the corpus and the findings of each target.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
scripts/deps.sh fuzz

if [ $# -ge 1 ]; then
  seconds="$1"
  workers="${FUZZ_WORKERS:-6}"
else
  seconds="${FUZZ_SECONDS:-30}"
  workers=1
fi
build_jobs="${QUIRE_JOBS:-$(nproc)}"

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUIRE_FUZZ=ON -DQUIRE_FUZZ_BUILD=ON -DQUIRE_TESTS=OFF \
  -DQUIRE_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$build_jobs" >/dev/null

if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for t in build-fuzz/fuzz/*_fuzz; do [ -x "$t" ] && targets+=("$(basename "$t")"); done
fi

# The book target also starts from whole book images made by the build, and
# the binding target from the headers of small viewers.
mkdir -p build-fuzz/seeds/book_fuzz build-fuzz/seeds/binding_fuzz
build-fuzz/fuzz/make_fuzz_seeds build-fuzz/seeds/book_fuzz >/dev/null
build-fuzz/fuzz/make_fuzz_seeds --elf build-fuzz/seeds/binding_fuzz >/dev/null

failed=0
summary=()
for target in "${targets[@]}"; do
  exe="$root/build-fuzz/fuzz/$target"
  corpus="$root/build-fuzz/corpus/$target"
  findings="$root/build-fuzz/findings/$target"
  logs="$root/build-fuzz/logs/$target"
  mkdir -p "$corpus" "$findings" "$logs"
  rm -f "$logs"/*.log
  inputs=("$corpus")
  [ -d "fuzz/corpus/$target" ] && inputs+=("$root/fuzz/corpus/$target")
  [ -d "build-fuzz/seeds/$target" ] && inputs+=("$root/build-fuzz/seeds/$target")
  flags=(-timeout=20 -print_final_stats=1 -artifact_prefix="$findings/")
  [ -f "fuzz/$target.dict" ] && flags+=(-dict="$root/fuzz/$target.dict")
  if [ -f "fuzz/$target.options" ]; then
    read -r -a extra <"fuzz/$target.options"
    flags+=("${extra[@]}")
  fi
  before="$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)"
  echo "Fuzzing $target for ${seconds}s with $workers process(es)"
  if [ "$workers" -gt 1 ]; then
    # Three rounds of jobs, each a third of the time, so that a finding ends
    # only its own job; each round starts from the corpus the last one grew.
    # libFuzzer writes fuzz-<job>.log here.
    job_seconds=$(((seconds + 2) / 3))
    (cd "$logs" && "$exe" -jobs=$((workers * 3)) -workers="$workers" -max_total_time="$job_seconds" \
      "${flags[@]}" "${inputs[@]}" >/dev/null 2>&1) || true
  else
    "$exe" -max_total_time="$seconds" "${flags[@]}" "${inputs[@]}" >"$logs/fuzz-0.log" 2>&1 || true
  fi
  runs="$(grep -h '^stat::number_of_executed_units:' "$logs"/*.log | awk '{s += $2} END {print s + 0}')"
  after="$(find "$findings" -type f ! -name 'slow-unit-*' | wc -l)"
  new=$((after - before))
  units="$(find "$corpus" -type f | wc -l)"
  summary+=("$(printf '%-16s runs %12s  corpus %6s  findings %s' "$target" "$runs" "$units" "$new")")
  if [ "$new" -gt 0 ]; then
    failed=1
    echo "  $target found $new problem(s), kept in build-fuzz/findings/$target:"
    grep -h -A12 -E '^==[0-9]+==ERROR|^[a-z_]+_fuzz: |^SUMMARY' "$logs"/*.log | head -n 60 || true
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit "$failed"
