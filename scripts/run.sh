#!/usr/bin/env bash
# Builds quire (Release, in build-run/) and opens its built-in sample book in
# this terminal. Extra arguments go to quire (for example a colour scheme
# number: 7).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build-run -DQUIRE_TESTS=OFF -DQUIRE_BENCHMARKS=OFF -DQUIRE_FUZZ=OFF >/dev/null
cmake --build build-run --target quire -j"${QUIRE_JOBS:-$(nproc)}" >/dev/null
exec build-run/quire "$@"
