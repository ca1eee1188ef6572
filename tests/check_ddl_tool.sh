#!/usr/bin/env bash
# zbudf-ddl: the scripts it writes, its errors, and the installed copy of the
# declaration script, which must equal what the tool says of the installed module.
set -euo pipefail
tool=$1 module=$2 build_dir=$3 bad_module=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" "$module" > "$work/ddl.sql"
[ "$(grep -c '^DECLARE EXTERNAL FUNCTION ' "$work/ddl.sql")" -eq 43 ] || fail "expected 43 declarations"
grep -q '^DECLARE EXTERNAL FUNCTION "TRIM"$' "$work/ddl.sql" || fail "TRIM is not quoted"
grep -q '^DECLARE EXTERNAL FUNCTION ROUND$' "$work/ddl.sql" || fail "ROUND should stay unquoted"
grep -q "ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdf';" "$work/ddl.sql" || fail "default module name"
"$tool" --drop "$module" > "$work/drop.sql"
[ "$(grep -c '^DROP EXTERNAL FUNCTION ' "$work/drop.sql")" -eq 43 ] || fail "expected 43 drops"
"$tool" --module-name "o'dd" "$module" > "$work/named.sql"
grep -q "MODULE_NAME 'o''dd';" "$work/named.sql" || fail "module name not quoted as a literal"

# The build's own scripts are the tool's output.
cmp -s "$work/ddl.sql" "$build_dir/zbUdf.sql" || fail "build's zbUdf.sql differs from the tool's output"

# A text that cannot be parsed names its index; the good ones are not printed as a script.
if "$tool" "$bad_module" > "$work/out" 2> "$work/err"; then fail "bad catalogue accepted"; fi
grep -q 'catalogue entry 2 cannot be read' "$work/err" || fail "error does not name entry 2: $(cat "$work/err")"

# A module that does not load is reported with the loader's own message.
if "$tool" "$work/no-such.so" 2> "$work/err"; then fail "missing module accepted"; fi
grep -q 'no-such.so: cannot open shared object file' "$work/err" || fail "loader message missing: $(cat "$work/err")"
echo 'not an ELF file' > "$work/junk.so"
if "$tool" "$work/junk.so" 2> "$work/err"; then fail "junk module accepted"; fi
grep -q 'junk.so' "$work/err" || fail "no message for a junk module"
if "$tool" 2> /dev/null; then fail "no usage error without a module"; fi

# Installed copy: install into a staging root and compare with the tool's
# output on the module installed there.
DESTDIR="$work/stage" cmake --install "$build_dir" > /dev/null
installed_module=$(find "$work/stage" -name zbUdf.so | head -n 1)
installed_sql=$(find "$work/stage" -name zbUdf.sql | head -n 1)
[ -n "$installed_module" ] && [ -n "$installed_sql" ] || fail "install did not place zbUdf.so and zbUdf.sql"
"$tool" "$installed_module" > "$work/installed.sql"
cmp -s "$work/installed.sql" "$installed_sql" || fail "installed zbUdf.sql differs from the tool's output"
echo "ddl tool: ok"
