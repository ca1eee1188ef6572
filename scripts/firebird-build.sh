#!/usr/bin/env bash
# Builds a Firebird server from its source tarball into a cache folder
# outside the repository, for the tests that run the modules in a release no
# Debian package offers (Firebird 5). The build is kept between runs, keyed
# on the tarball's SHA-256, and made once: later runs only print its path.
#
#   scripts/firebird-build.sh path   [TARBALL]   print the tree's path if built (exit 77 if not)
#   scripts/firebird-build.sh ensure [TARBALL]   build unless built; print the tree's path
#   scripts/firebird-build.sh dist   [TARBALL]   build unless built; print the installer's path
#   scripts/firebird-build.sh exec   [TARBALL] -- COMMAND [ARG...]
#       build unless built; run COMMAND with ZBUDF_FB_TREE naming the tree, so
#       that scripts/embedded-root.sh and scripts/fb-server.sh work on it
#
# TARBALL is the source tarball (firebird-VERSION.tar.xz as the Firebird
# project publishes it), else ZBUDF_FB5_TARBALL, else
# firebird-5.0.4.tar.xz in shared/firebird/ beside the project's root.
# Where none of these exists the script says so and exits 77 (skipped).
#
# The build is the official one: ./autogen.sh with the official prefix
# /opt/firebird, relocatable binaries and the built-in tomcrypt and
# tommath, `make` with as many jobs as `nproc` gives (taskset and cgroups
# included), then `make dist`. Kept of it:
#   CACHE/tree       the stripped installation tree (gen/buildroot/opt/firebird);
#                    its programs find their libraries through $ORIGIN/../lib,
#                    and the built-in libtommath lies in lib/.tm/
#   CACHE/dist/      the official installer tarball, Firebird-VERSION-*-linux-x64.tar.gz
#   CACHE/build.log  the output of the build
# The source and object files are removed afterwards (about 1.3 GB).
#
# CACHE is ${ZBUDF_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf}/firebird-HASH,
# HASH the first 16 digits of the tarball's SHA-256. The build holds
# CACHE.lock, so that runs side by side wait for one build instead of making
# two; a finished tree is never changed again. The packages the build needs
# come from scripts/install-deps.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
recipe_version=2

usage() {
  echo "usage: firebird-build.sh path|ensure|dist [TARBALL] | exec [TARBALL] -- COMMAND [ARG...]" >&2
  exit 2
}
skip() { echo "firebird-build.sh: $*" >&2; exit 77; }
die() { echo "firebird-build.sh: $*" >&2; exit 1; }

cmd=${1:-}
[ $# -gt 0 ] && shift
given=''
if [ $# -gt 0 ] && [ "$1" != -- ]; then
  given=$1
  shift
fi
command=()
if [ "$cmd" = exec ]; then
  [ "${1:-}" = -- ] && [ $# -ge 2 ] || usage
  shift
  command=("$@")
else
  [ $# -eq 0 ] || usage
fi
case "$cmd" in path | ensure | dist | exec) ;; *) usage ;; esac
tarball=${given:-${ZBUDF_FB5_TARBALL:-$here/../../shared/firebird/firebird-5.0.4.tar.xz}}
[ -f "$tarball" ] || skip "no Firebird source tarball at $tarball (set ZBUDF_FB5_TARBALL or pass its path)"
tarball=$(realpath "$tarball")

hash=$(sha256sum "$tarball" | cut -c1-16)
cache=${ZBUDF_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf}/firebird-$hash
recipe="zbudf firebird-build $recipe_version: $(basename "$tarball") sha256 $hash, autogen --prefix=/opt/firebird --enable-binreloc --with-builtin-tomcrypt --with-builtin-tommath, make, make dist"
stamp=$cache/.zbudf-complete

complete() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; }

build() {
  local tools=(autoconf automake libtool make g++ xz tar)
  local tool
  for tool in "${tools[@]}"; do
    command -v "$tool" > /dev/null || die "$tool not found (scripts/install-deps.sh installs it)"
  done
  local new=$cache.new started=$SECONDS jobs
  jobs=$(nproc 2> /dev/null || echo 2)
  rm -rf --one-file-system "$cache" "$new"
  mkdir -p "$new/src"
  local log=$new/build.log
  echo "firebird-build.sh: building $(basename "$tarball") with $jobs jobs into $cache (once; kept for later runs)" >&2
  if ! (
    set -e
    tar -xJf "$tarball" -C "$new/src" --strip-components=1
    cd "$new/src"
    ./autogen.sh --prefix=/opt/firebird --enable-binreloc --with-builtin-tomcrypt --with-builtin-tommath
    make -j "$jobs"
    make dist
  ) > "$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "the build failed (log: $log)"
  fi
  local installer
  # The installer, not the tarball of debugging symbols beside it.
  installer=$(ls "$new"/src/gen/Firebird-*-linux-*.tar.gz 2> /dev/null | grep -v -i debug | head -n 1 || true)
  [ -n "$installer" ] || die "make dist made no installer tarball (log: $log)"
  [ -x "$new/src/gen/buildroot/opt/firebird/bin/isql" ] || die "no bin/isql in the built tree (log: $log)"
  mkdir -p "$new/dist"
  mv "$installer" "$new/dist/"
  mv "$new/src/gen/buildroot/opt/firebird" "$new/tree"
  rm -rf --one-file-system "$new/src"
  echo "$recipe" > "$new/.zbudf-complete"
  mv "$new" "$cache"
  echo "firebird-build.sh: built in $((SECONDS - started)) s" >&2
}

if [ "$cmd" = path ]; then
  complete || skip "$(basename "$tarball") not built yet (scripts/firebird-build.sh ensure)"
else
  mkdir -p "$(dirname "$cache")"
  exec 9> "$cache.lock"
  flock 9
  complete || build
  exec 9>&-
fi
case "$cmd" in
  path | ensure) echo "$cache/tree" ;;
  dist) ls "$cache"/dist/Firebird-*.tar.gz | head -n 1 ;;
  exec) ZBUDF_FB_TREE=$cache/tree exec "${command[@]}" ;;
esac
