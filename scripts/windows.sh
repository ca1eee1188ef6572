#!/usr/bin/env bash
# The Windows modules zbUdf.dll and zbUdr.dll and the tool zbudf-ddl.exe,
# cross-built with mingw-w64 for 64- and 32-bit Firebird servers (build-win64,
# build-win32, side by side).
#
#   scripts/windows.sh [--host-build DIR] build     build both
#   scripts/windows.sh [--host-build DIR] test      build both, test both under Wine
#   scripts/windows.sh [--host-build DIR] release [OUT]
#                      build both, make zbUdf-<version>-win64.zip and -win32.zip
#                      (in OUT, default dist/)
#
# --host-build names a Linux build of this source (configured with its
# tests, as scripts/test.sh's build/ is): the Windows builds take the
# declaration scripts, and the tests the Linux modules to compare with, from
# there; without it each Windows build makes its own under DIR/host.
#
# test runs the ctest of both builds at once under Wine, in a Wine prefix of
# this run (made while the builds compile, ended with `wineserver -k` and
# removed afterwards). Exits 77 when the machine lacks mingw-w64 or Wine
# (scripts/install-deps.sh installs them). Compiler results are cached in
# ${XDG_CACHE_HOME:-$HOME/.cache}/zbudf/ccache when ccache is installed.
set -euo pipefail
cd "$(dirname "$0")/.."

host_build=
if [ "${1:-}" = --host-build ]; then
  host_build=$(cd "$2" && pwd)
  shift 2
fi
mode=${1:?usage: scripts/windows.sh [--host-build DIR] build|test|release [OUT]}
out=${2:-dist}
jobs=$(nproc 2> /dev/null || echo 2)

missing=()
for tool in x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  command -v "$tool" > /dev/null || missing+=("$tool")
done
if [ "$mode" = test ]; then
  [ -x /usr/lib/wine/wine64 ] || command -v wine64 > /dev/null || missing+=(wine64)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: ${missing[*]} not installed (scripts/install-deps.sh installs them)"
  exit 77
fi

configure_args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZBUDF_WERROR=ON)
configure_args+=(-DZBUDF_HOST_BUILD_DIR="$host_build")  # empty: a host build of its own
[ "$mode" = release ] && configure_args+=(-DZBUDF_TESTS=OFF)
if command -v ccache > /dev/null; then
  # Paths inside the clone count relative to it, so that a fresh clone in
  # another folder (as CI's) finds the results of the last one.
  export CCACHE_DIR=${XDG_CACHE_HOME:-$HOME/.cache}/zbudf/ccache CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
  configure_args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

logs=$(mktemp -d)
prefix=
cleanup() {
  if [ -n "$prefix" ]; then
    bash tests/windows/wine-run.sh 64 "$prefix" --end || true
  fi
  rm -rf "$logs"
}
trap cleanup EXIT

# One job per build, each with half the cores; the output of each is shown
# when it has ended.
both() {
  local what=$1
  shift
  local pids=() status=0
  for bits in 64 32; do
    "$@" "$bits" > "$logs/$what-$bits.log" 2>&1 &
    pids+=($!)
  done
  for i in 0 1; do
    wait "${pids[$i]}" || status=1
  done
  for bits in 64 32; do
    cat "$logs/$what-$bits.log"
  done
  return $status
}

build_one() {
  local bits=$1 arch
  [ "$bits" = 64 ] && arch=x64 || arch=x86
  echo "-- build-win$bits"
  cmake -S . -B "build-win$bits" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-$arch.cmake \
        "${configure_args[@]}" > /dev/null
  cmake --build "build-win$bits" -j "$(( (jobs + 1) / 2 ))"
}

test_one() {
  local bits=$1
  echo "-- build-win$bits"
  (cd "build-win$bits" && ctest -j "$(( (jobs + 1) / 2 ))" --output-on-failure --timeout 600)
}

package_one() {
  local bits=$1
  echo "-- build-win$bits"
  cmake --build "build-win$bits" --target package
}

start=$SECONDS
if [ "$mode" = test ]; then
  # The prefix is made while the builds compile.
  prefix=$(mktemp -d "${TMPDIR:-/tmp}/zbudf-wine.XXXXXX")
  export ZBUDF_WINEPREFIX=$prefix
  bash tests/windows/wine-run.sh 64 "$prefix" --start > "$logs/prefix.log" 2>&1 &
  prefix_pid=$!
fi

echo "== windows build"
both build build_one
echo "windows build: $(( SECONDS - start )) s"

case $mode in
  build) ;;
  test)
    wait "$prefix_pid" || { cat "$logs/prefix.log"; exit 1; }
    echo "== windows tests"
    status=0
    both test test_one || status=1
    echo "windows build and tests: $(( SECONDS - start )) s"
    exit $status
    ;;
  release)
    echo "== windows packages"
    both package package_one
    mkdir -p "$out"
    version=$(sed -n 's/^project(zbUdf VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    for bits in 64 32; do
      cp "build-win$bits/zbUdf-$version-win$bits.zip" "$out/"
      echo "$out/zbUdf-$version-win$bits.zip"
    done
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
