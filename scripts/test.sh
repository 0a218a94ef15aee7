#!/usr/bin/env bash
# Builds quire twice, Release and with AddressSanitizer and
# UndefinedBehaviorSanitizer, both with warnings as errors, and runs every
# test in both; checks that both builds list the same test names, free of
# printed parameter bytes; and checks that a build without the test
# packages configures and builds the viewer and quire-make.
# Build folders: build-test, build-asan, build-minimal, build-novterm.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs="${QUIRE_JOBS:-$(nproc)}"

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DQUIRE_WERROR=ON >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUIRE_WERROR=ON -DQUIRE_SANITIZE=ON \
  -DQUIRE_BENCHMARKS=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs"

# Test names: the same in both builds, and none with a parameter's bytes.
names() { ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p'; }
if ! diff <(names build-test) <(names build-asan) >/dev/null; then
  echo "The two builds list different test names:" >&2
  diff <(names build-test) <(names build-asan) | head -20 >&2
  exit 1
fi
if names build-test | grep -E 'byte object|GetParam|[^A-Za-z0-9_/.-]' | head -5 | grep -q .; then
  echo "Test names with printed parameters or odd characters:" >&2
  names build-test | grep -E 'byte object|GetParam|[^A-Za-z0-9_/.-]' | head -5 >&2
  exit 1
fi

# With the test packages hidden the build still configures, says what it
# leaves out, and builds the programs.
cmake -S . -B build-minimal -DQUIRE_WERROR=ON -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >build-minimal.log 2>&1 || { cat build-minimal.log >&2; exit 1; }
grep -q "building without" build-minimal.log || { echo "no message about the parts left out" >&2; exit 1; }
cmake --build build-minimal -j"$jobs" --target quire quire-make >/dev/null
[ -x build-minimal/quire ] && [ -x build-minimal/quire-make ]
# Without libvterm (pkg-config sees every package but vterm) the end-to-end
# tests are left out.
pc="$(mktemp -d)"
IFS=: read -r -a pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
for d in "${pc_dirs[@]}"; do
  for f in "$d"/*.pc; do
    if [ -e "$f" ] && [ "$(basename "$f")" != vterm.pc ] && [ ! -e "$pc/$(basename "$f")" ]; then
      ln -s "$f" "$pc/"
    fi
  done
done
rm -rf build-novterm
PKG_CONFIG_LIBDIR="$pc" cmake -S . -B build-novterm >build-novterm.log 2>&1 || { cat build-novterm.log >&2; rm -rf "$pc"; exit 1; }
rm -rf "$pc"
grep -q "the end-to-end tests and the presenter.s tests (libvterm not found" build-novterm.log ||
  { echo "no message about the end-to-end tests left out" >&2; exit 1; }
rm -f build-minimal.log build-novterm.log
echo "All builds and tests passed"
