#!/usr/bin/env bash
# Installs what is missing, builds the module, creates a demo database in the
# embedded Firebird engine with every zbUdf function declared, and runs the
# demo scripts (scripts/demo/*.sql) in it, printing each statement beside
# its answer.
#
#   scripts/demo.sh                 run the demo and print its answers
#   scripts/demo.sh --interactive   then stay in isql-fb on the demo database
#
# With ZBUDF_DEMO_BUILD_DIR set, the module and the tool of that build
# directory are used as they are and the demo database goes there (the
# tests run the demo that way).
set -euo pipefail
cd "$(dirname "$0")/.."
interactive=0
case "${1:-}" in
  "") ;;
  -i|--interactive) interactive=1 ;;
  *) echo "usage: scripts/demo.sh [--interactive]" >&2; exit 2 ;;
esac

build=${ZBUDF_DEMO_BUILD_DIR:-}
if [ -z "$build" ]; then
  build=$PWD/build
  bash scripts/install-deps.sh
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build -j "$(nproc 2> /dev/null || echo 2)" --target zbUdf zbudf-ddl zbudf_ddl_scripts > /dev/null
fi

demo=$build/demo
rm -rf "$demo"
mkdir -p "$demo/udf"
cp "$build/zbUdf.so" "$demo/udf/"
bash tests/support/embedded-root.sh "$demo/root" "$demo/udf"
export FIREBIRD=$demo/root FIREBIRD_LOCK=$demo/lock FIREBIRD_TMP=$demo
unset ISC_USER ISC_PASSWORD

db=$demo/demo.fdb
{
  echo "CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;"
  "$build/zbudf-ddl" "$demo/udf/zbUdf.so"
} > "$demo/create.sql"
isql-fb -q -m -i "$demo/create.sql"
echo "Demo database: $db (zbUdf functions declared: $(grep -c '^DECLARE' "$demo/create.sql"))"
echo

# The scripts are UTF-8 text; the database and the connection are WIN1251,
# so that S_UPPER sees Cyrillic letters as the single bytes it maps.
{
  echo 'SET LIST ON;'
  echo 'SET ECHO ON;'
  cat scripts/demo/*.sql
} | iconv -f UTF-8 -t WINDOWS-1251 > "$demo/demo.sql"
isql-fb -q -m -ch WIN1251 -i "$demo/demo.sql" "$db" | awk -f scripts/demo/format.awk |
  iconv -f WINDOWS-1251 -t UTF-8

if [ $interactive -eq 1 ]; then
  echo
  echo "isql-fb on the demo database; leave with QUIT;"
  exec isql-fb -q -ch UTF8 "$db"
fi
