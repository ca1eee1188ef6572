#!/usr/bin/env bash
# Builds a Firebird server from its source tarball into a cache folder
# outside the repository, for the tests that run the modules in releases no
# Debian package offers (Firebird 5, and Firebird 6 before it ships). The build is kept between runs, keyed
# on the tarball's SHA-256, and made once: later runs only print its path.
#
#   scripts/firebird-build.sh [--release 5|6] COMMAND ...
#   scripts/firebird-build.sh path   [TARBALL]   print the tree's path if built (exit 77 if not)
#   scripts/firebird-build.sh ensure [TARBALL]   build unless built; print the tree's path
#   scripts/firebird-build.sh dist   [TARBALL]   build unless built; print the installer's path
#   scripts/firebird-build.sh exec   [TARBALL] -- COMMAND [ARG...]
#       build unless built; run COMMAND with ZBUDF_FB_TREE naming the tree, so
#       that tests/support/embedded-root.sh and tests/support/fb-server.sh work on it
#
# TARBALL is the source tarball (firebird-VERSION.tar.xz as the Firebird
# project publishes it), else ZBUDF_FB5_TARBALL, else
# firebird-5.0.4.tar.xz in shared/firebird/ beside the project's root.
# Where none of these exists the script says so and exits 77 (skipped).
#
# --release 6 builds Firebird 6 instead: by default the snapshot
# firebird-6.0-snapshot-*.tar.xz beside the 5.0.4 tarball, or
# ZBUDF_FB6_TARBALL. Its source needs C++20's <format>, which Debian 12's
# g++ 12 lacks, so it is built in an overlay of the Debian 13 root of
# tests/support/debian-root.sh (g++ 14), into which scripts/install-deps.sh
# --firebird-build installs the build's packages from the root's mirror,
# and its programs run in that root.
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
  echo "usage: firebird-build.sh [--release 5|6] path|ensure|dist [TARBALL] | exec [TARBALL] -- COMMAND [ARG...]" >&2
  exit 2
}
skip() { echo "firebird-build.sh: $*" >&2; exit 77; }
die() { echo "firebird-build.sh: $*" >&2; exit 1; }

release=5
if [ "${1:-}" = --release ]; then
  release=${2:-}
  shift 2 || usage
fi
case "$release" in 5 | 6) ;; *) usage ;; esac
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
shared=$here/../../shared/firebird
if [ "$release" = 5 ]; then
  tarball=${given:-${ZBUDF_FB5_TARBALL:-$shared/firebird-5.0.4.tar.xz}}
  variable=ZBUDF_FB5_TARBALL
else
  tarball=${given:-${ZBUDF_FB6_TARBALL:-$(ls "$shared"/firebird-6.0-snapshot-*.tar.xz 2> /dev/null | tail -n 1 || true)}}
  tarball=${tarball:-$shared/firebird-6.0-snapshot-*.tar.xz}
  variable=ZBUDF_FB6_TARBALL
fi
[ -f "$tarball" ] || skip "no Firebird $release source tarball at $tarball (set $variable or pass its path)"
tarball=$(realpath "$tarball")

hash=$(sha256sum "$tarball" | cut -c1-16)
cache=${ZBUDF_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf}/firebird-$hash
recipe="zbudf firebird-build $recipe_version: $(basename "$tarball") sha256 $hash, autogen --prefix=/opt/firebird --enable-binreloc --with-builtin-tomcrypt --with-builtin-tommath, make, make dist"
[ "$release" = 5 ] || recipe="$recipe, in debian-13"
stamp=$cache/.zbudf-complete

complete() { [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]; }

# The configure and make steps, in the folder of the source.
make_steps='./autogen.sh --prefix=/opt/firebird --enable-binreloc --with-builtin-tomcrypt --with-builtin-tommath
make -j "$1"
make dist'

build() {
  local tools=(xz tar)
  [ "$release" = 6 ] || tools+=(autoconf automake libtool make g++)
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
    if [ "$release" = 5 ]; then
      cd "$new/src"
      bash -ec "$make_steps" make "$jobs"
    else
      bash "$here/../tests/support/debian-root.sh" 13 exec --bind "$new" --bind "$here" -- bash -ec "
        bash '$here/install-deps.sh' --firebird-build
        cd '$new/src'
        $make_steps" make "$jobs"
    fi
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
  complete || skip "$(basename "$tarball") not built yet (scripts/firebird-build.sh$([ "$release" = 5 ] || echo " --release $release") ensure)"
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
