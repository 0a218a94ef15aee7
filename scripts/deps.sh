#!/usr/bin/env bash
# Makes sure the Debian packages quire needs are installed.
#   scripts/deps.sh build   what building and running the viewer needs
#   scripts/deps.sh test    that, plus what the tests, benchmarks and fuzzer need
# As root it installs what is missing with apt-get; otherwise it prints the
# exact apt-get line and stops.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libncurses-dev libcmark-gfm-dev libcmark-gfm-extensions-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev clang libclang-rt-14-dev valgrind less)

wanted=("${build_packages[@]}")
if [ "${1:-build}" = "test" ]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "quire needs these Debian packages: ${missing[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
