#!/usr/bin/env bash
# The SQL benchmark: per-call cost of every catalogue function in the real
# embedded Firebird engine, as a legacy UDF, as an external routine (UDR)
# and beside the nearest built-in, over a table of 1,000,000 rows.
#
#   bash bench/sql_bench.sh [--rows N] [--repeat R] [--only NAME,NAME...]
#
# Builds the modules (Release, in build-bench/) and runs bench/sql_bench.py,
# which prints a progress line per function and then a table. It measures
# and asserts nothing; on a shared machine compare the ratios of one run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2> /dev/null || echo 2)
[ "$jobs" -le 6 ] || jobs=6

bash scripts/install-deps.sh
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZBUDF_TESTS=OFF -DZBUDF_BENCH=OFF > /dev/null
cmake --build build-bench -j "$jobs" --target zbUdf zbUdr zbudf-ddl zbudf_ddl_scripts \
  zbudr_ddl_scripts > /dev/null
exec python3 -m bench.sql_bench --udf build-bench/zbUdf.so --udf-ddl build-bench/zbUdf.sql \
  --udr build-bench/libzbUdr.so --udr-ddl build-bench/zbUdr.sql "$@"
