#!/usr/bin/env bash
# Makes sure the Debian packages quire needs are installed.
#   scripts/deps.sh build     what building and running the viewer needs
#   scripts/deps.sh test      that, plus what the tests and benchmarks use
#                             (less: the start-up benchmark runs it beside quire)
#   scripts/deps.sh fuzz      that of build, plus clang and its libFuzzer
#   scripts/deps.sh package   that of build, plus what making and checking
#                             the .deb uses (dpkg-shlibdeps, man)
# As root it installs what is missing with apt-get; otherwise it prints the
# exact apt-get line and stops. (strip and objcopy, which the tests use, come
# with g++ in binutils.)
set -euo pipefail

build_packages=(cmake make g++ pkg-config libncurses-dev libcmark-gfm-dev libcmark-gfm-extensions-dev zlib1g-dev libicu-dev)
test_packages=(libgtest-dev libbenchmark-dev libvterm-dev less)
fuzz_packages=(clang libclang-rt-dev)
package_packages=(dpkg-dev man-db)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  test) wanted+=("${test_packages[@]}") ;;
  fuzz) wanted+=("${fuzz_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [build|test|fuzz|package]" >&2; exit 2 ;;
esac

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
