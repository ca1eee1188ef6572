#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests, the
# export and tool checks, the SQL cases in the embedded Firebird engine
# (Firebird 3, and Firebird 5 built from its source) and a private server
# under load; the Windows modules, cross-built and tested
# under Wine against the Linux ones; then all but the last two again in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz
# targets for a fixed number of runs, and the threads test under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2> /dev/null || echo 2)

bash scripts/install-deps.sh

# Firebird 5 from its source tarball (shared/firebird/ beside the project,
# or ZBUDF_FB5_TARBALL), built once into the cache before the tests that run
# in it; skipped (77), and those tests with it, where there is no tarball.
echo "== Firebird 5"
status=0
bash scripts/firebird-build.sh ensure > /dev/null || status=$?
if [ $status -eq 77 ]; then
  echo "== Firebird 5 tests skipped: no source tarball"
elif [ $status -ne 0 ]; then
  exit $status
fi

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZBUDF_WERROR=ON > /dev/null
cmake --build build -j "$jobs"
echo "== tests"
(cd build && ctest -j "$jobs" --output-on-failure --timeout 600)

# Skipped (77) only where mingw-w64 or Wine is missing; install-deps.sh
# installs both.
status=0
bash scripts/windows.sh --host-build build test || status=$?
if [ $status -eq 77 ]; then
  echo "== windows modules skipped"
elif [ $status -ne 0 ]; then
  exit $status
fi

echo "== sanitizer build"
# The engine cases run here too, with the sanitized module loaded into isql
# (the sanitizer runtime preloaded), so that an overrun inside the server
# process is caught as well.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DZBUDF_SANITIZE=ON -DZBUDF_WERROR=ON \
      -DZBUDF_BENCH=OFF > /dev/null
cmake --build build-sanitize -j "$jobs"
echo "== sanitizer tests"
(cd build-sanitize && ctest -j "$jobs" --output-on-failure --timeout 900)

echo "== fuzzing"
bash scripts/fuzz.sh

echo "== thread sanitizer build"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZBUDF_THREAD_SANITIZE=ON -DZBUDF_WERROR=ON \
      -DZBUDF_BENCH=OFF -DZBUDF_ENGINE_TESTS=OFF > /dev/null
cmake --build build-tsan -j "$jobs" --target zbudf_thread_tests
echo "== thread sanitizer test"
build-tsan/tests/zbudf_thread_tests
