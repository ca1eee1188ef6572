#!/usr/bin/env bash
# Installs what is missing, builds the module, creates a demo database in the
# embedded Firebird engine with every zbUdf function declared, and runs the
# demo script (scripts/demo/*.sql) in it.
#
#   scripts/demo.sh                 run the demo and print its answers
#   scripts/demo.sh --interactive   then stay in isql-fb on the demo database
set -euo pipefail
cd "$(dirname "$0")/.."
interactive=0
case "${1:-}" in
  "") ;;
  -i|--interactive) interactive=1 ;;
  *) echo "usage: scripts/demo.sh [--interactive]" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc 2> /dev/null || echo 2)" --target zbUdf zbudf-ddl zbudf_ddl_scripts > /dev/null

demo=$PWD/build/demo
rm -rf "$demo"
mkdir -p "$demo/udf"
cp build/zbUdf.so "$demo/udf/"
bash scripts/embedded-root.sh "$demo/root" "$demo/udf"
export FIREBIRD=$demo/root FIREBIRD_LOCK=$demo/lock FIREBIRD_TMP=$demo
unset ISC_USER ISC_PASSWORD

db=$demo/demo.fdb
{
  echo "CREATE DATABASE '$db' USER 'SYSDBA' DEFAULT CHARACTER SET WIN1251;"
  build/zbudf-ddl "$demo/udf/zbUdf.so"
} > "$demo/create.sql"
isql-fb -q -m -i "$demo/create.sql"
echo "Demo database: $db (zbUdf functions declared: $(grep -c '^DECLARE' "$demo/create.sql"))"
echo

cat scripts/demo/*.sql > "$demo/demo.sql"
isql-fb -q -m -ch WIN1251 -i "$demo/demo.sql" "$db" | iconv -f WINDOWS-1251 -t UTF-8

if [ $interactive -eq 1 ]; then
  echo
  echo "isql-fb on the demo database; leave with QUIT;"
  exec isql-fb -q -ch UTF8 "$db"
fi
