#!/usr/bin/env bash
# Builds quire and opens its built-in sample book in this terminal.
# Extra arguments go to quire (for example a colour scheme number: 7).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build -DQUIRE_TESTS=OFF -DQUIRE_BENCHMARKS=OFF >/dev/null
cmake --build build --target quire -j"$(nproc)" >/dev/null
exec build/quire "$@"
