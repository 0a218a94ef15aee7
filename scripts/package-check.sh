#!/usr/bin/env bash
# Builds the Debian package of quire, installs it with dpkg -i, and checks
# the installed programs and pages: quire-make --version (and quire
# --version where the viewer has it), the installed viewer showing its
# sample book in a pseudo-terminal, a book bound by the installed quire-make,
# the help file, the completion, and both man pages rendered by man without
# warnings. Installing needs root. A package that this script installed is
# removed again at the end; one that was installed before is left
# installed in the new version.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/package-check.sh installs the package with dpkg -i: run it as root" >&2
  exit 1
fi
jobs="${QUIRE_JOBS:-$(nproc)}"

fail() {
  echo "package check: $*" >&2
  exit 1
}

# The man pages, as written: rendered without a warning.
for page in man/quire.1 man/quire-make.1; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man --warnings -l $page: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "EXAMPLES" || fail "$page renders without EXAMPLES"
done

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DQUIRE_WERROR=ON \
  -DQUIRE_TESTS=OFF -DQUIRE_BENCHMARKS=OFF -DQUIRE_FUZZ=OFF >/dev/null
cmake --build build-package -j"$jobs"
rm -f build-package/quire_*.deb
(cd build-package && cpack -G DEB >/dev/null)
deb="$(ls build-package/quire_*.deb)"
echo "Built $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb -f "$deb" Depends

was_installed=no
dpkg-query -W -f='${Status}' quire 2>/dev/null | grep -q "install ok installed" && was_installed=yes
work="$(mktemp -d /tmp/quire-package-check-XXXXXX)"
cleanup() {
  rm -rf "$work"
  if [ "$was_installed" = no ]; then dpkg -r quire >/dev/null 2>&1 || true; fi
}
trap cleanup EXIT
dpkg -i "$deb" >/dev/null

# What the package holds (read from the .deb itself, since a machine may be
# set to leave out documentation when it installs packages).
dpkg-deb -x "$deb" "$work/root"
for f in usr/bin/quire usr/bin/quire-make usr/share/quire/HELP.DOC \
         usr/share/man/man1/quire.1.gz usr/share/man/man1/quire-make.1.gz \
         usr/share/doc/quire/README.md usr/share/doc/quire/copyright \
         usr/share/doc/quire/examples/every-feature.md \
         usr/share/bash-completion/completions/quire-make; do
  [ -e "$work/root/$f" ] || fail "the package does not hold /$f"
done
for page in quire quire-make; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$work/root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "the packaged $page.1: $warnings"
done
bash -n "$work/root/usr/share/bash-completion/completions/quire-make" || fail "the completion does not parse"
for f in /usr/bin/quire /usr/bin/quire-make /usr/share/quire/HELP.DOC; do
  [ -e "$f" ] || fail "dpkg -i did not install $f"
done

/usr/bin/quire-make --version | tee "$work/version"
grep -q "^Copyright" "$work/version" || fail "quire-make --version names no copyright"
if /usr/bin/quire --version </dev/null >"$work/viewer-version" 2>&1; then
  cat "$work/viewer-version"
  grep -q "quire" "$work/viewer-version" || fail "quire --version does not name quire"
fi

# Runs a program in a pseudo-terminal of 80x25, sends q after a second and
# expects exit code 0 and `text` on its screen.
shows() {
  local program="$1" text="$2"
  (sleep 1; printf q) | timeout 20 script -qfec "stty rows 25 cols 80; TERM=xterm-256color $program" /dev/null \
    >"$work/screen" || fail "$program did not end with exit code 0"
  grep -aq "$text" "$work/screen" || fail "$program did not show \"$text\""
}
shows /usr/bin/quire "A reader for books in the terminal"

# A book bound by the installed quire-make from the installed viewer.
printf -- '---\nshort-title: Packaged\n---\nA book made from the installed quire.\n' >"$work/book.md"
/usr/bin/quire-make -q "$work/book.md" -o "$work/book"
/usr/bin/quire-make --dump "$work/book" | grep -q "A book made from the installed quire" ||
  fail "quire-make --dump does not read the installed book"
viewer_size="$(stat -c %s /usr/bin/quire)"
book_size="$(stat -c %s "$work/book")"
echo "Installed viewer $viewer_size bytes, a book bound from it $book_size bytes"
[ "$book_size" -le "$viewer_size" ] || fail "the book is larger than the installed viewer"
shows "$work/book" "A book made from the installed quire"
echo "Package check passed"
