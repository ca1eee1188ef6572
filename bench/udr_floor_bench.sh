#!/usr/bin/env bash
# The external routines against their floors: instructions per call, counted
# by callgrind in the real embedded Firebird engine, of the UTF8 long-text
# routines, FORMATFLOAT and STR_TO_NUM beside do-nothing routines of the
# same declarations and messages (libzbFloor.so).
#
#   bash bench/udr_floor_bench.sh [--rows R] [--jobs J]
#
# Builds the modules (Release, in build-bench/) and runs
# bench/udr_floor_bench.py, which prints one table. Instruction counts do not
# depend on the machine's load; it measures and asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2> /dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6

command -v valgrind > /dev/null || { echo "valgrind not found" >&2; exit 1; }
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZBUDF_TESTS=OFF > /dev/null
cmake --build build-bench -j "$jobs" --target zbUdf zbUdr zbFloor zbudf-ddl > /dev/null
exec python3 -m bench.udr_floor_bench --udf build-bench/zbUdf.so --udr build-bench/libzbUdr.so \
  --floor build-bench/libzbFloor.so --ddl-tool build-bench/zbudf-ddl "$@"
