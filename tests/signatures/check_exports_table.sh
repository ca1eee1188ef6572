#!/usr/bin/env bash
# The legacy module's version script and its dynamic symbol table name
# exactly the entry points of zbudf_catalogue.h, each once.
#   check_exports_table.sh CATALOGUE_TABLE MODULE MAP
set -euo pipefail
table=$1 module=$2 map=$3

listed=$("$table" exports)
[ "$(sort <<< "$listed" | uniq -d)" = "" ] || { echo "FAIL: the table names an entry point twice"; exit 1; }
read -r entries entry_points exports <<< "$("$table" counts)"
[ "$(wc -l <<< "$listed")" -eq "$exports" ] || { echo "FAIL: $(wc -l <<< "$listed") exports listed, $exports counted"; exit 1; }
[ "$entry_points" -le "$entries" ] || { echo "FAIL: more entry points than entries"; exit 1; }

status=0
mapped=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
exported=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
if [ "$(sort <<< "$listed")" != "$mapped" ]; then
  echo "FAIL: the version script and the table differ (< table, > version script):"
  diff <(sort <<< "$listed") <(echo "$mapped") || true
  status=1
fi
if [ "$(sort <<< "$listed")" != "$exported" ]; then
  echo "FAIL: the module's exports and the table differ (< table, > module):"
  diff <(sort <<< "$listed") <(echo "$exported") || true
  status=1
fi
[ $status -eq 0 ] && echo "exports: the table's $exports entry points, in the version script and the module"
exit $status
