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
targets=(zbUdf zbudf-ddl zbudf_ddl_scripts)
udr_args=()
if grep -q '^\.\.\. zbUdr$' <<< "$(cmake --build build-bench --target help)"; then
  targets+=(zbUdr zbudr_ddl_scripts)
fi
cmake --build build-bench -j "$jobs" --target "${targets[@]}" > /dev/null
udr_module=build-bench/libzbUdr.so
[ -f "$udr_module" ] || udr_module=$(find build-bench -name libzbUdr.so -newer build-bench/zbUdf.so -print -quit)
if [ -n "$udr_module" ] && [ -f build-bench/zbUdr.sql ]; then
  udr_args=(--udr "$udr_module" --udr-ddl build-bench/zbUdr.sql)
fi
exec python3 bench/sql_bench.py --udf build-bench/zbUdf.so --udf-ddl build-bench/zbUdf.sql \
  "${udr_args[@]}" "$@"
