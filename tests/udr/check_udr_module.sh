#!/usr/bin/env bash
# libzbUdr.so exports the engine's entry point and nothing else and links
# nothing of the legacy module, and the external-routine scripts of the build
# are what zbudf-ddl --udr writes for the same catalogue: one routine per
# catalogue function, reserved names quoted, the drop and alter scripts over
# the same names (zbUdr-switch.sql is the alter script, zbUdf-switch.sql the
# way back).
set -euo pipefail
udr_module=$1 tool=$2 module=$3 build_dir=$4
read -r entries entry_points exports < <("$build_dir/tests/signatures/zbudf_catalogue_table" counts)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

exported=$(nm -D --defined-only "$udr_module" | awk '{print $3}')
[ "$exported" = "firebird_udr_plugin" ] || fail "exports other than firebird_udr_plugin: $exported"
# It links what it calls: the frame and the families' routines, none of the
# legacy module's entry points, catalogue or allocator (no symbol of them,
# local ones included), and so needs no libib_util.
symbols=$(nm -C --format=just-symbols "$udr_module")
grep -qx 'firebird_udr_plugin' <<< "$symbols" || fail "no symbol table to read"
legacy=$(grep -E '^(ZB_[A-Za-z_]+|getudf|getparam|ib_util_malloc|zb::alloc_result\(\)|zb::catalogue_(text|param)\(.*\))$' <<< "$symbols" || true)
[ -z "$legacy" ] || fail "the legacy module's symbols are linked in: $(echo $legacy)"
needed=$(readelf -d "$udr_module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
! grep -q '^libib_util' <<< "$needed" || fail "libzbUdr.so needs libib_util"

"$tool" --udr "$module" > "$work/udr.sql"
"$tool" --udr --drop "$module" > "$work/drop.sql"
"$tool" --udr --alter "$module" > "$work/alter.sql"
cmp -s "$work/udr.sql" "$build_dir/zbUdr.sql" || fail "build's zbUdr.sql differs from the tool's output"
cmp -s "$work/drop.sql" "$build_dir/zbUdr-drop.sql" || fail "build's zbUdr-drop.sql differs"
cmp -s "$work/alter.sql" "$build_dir/zbUdr-switch.sql" || fail "build's zbUdr-switch.sql differs"
"$tool" --alter "$module" > "$work/back.sql"
cmp -s "$work/back.sql" "$build_dir/zbUdf-switch.sql" || fail "build's zbUdf-switch.sql differs"
"$tool" --udr --charset UTF8 "$module" > "$work/utf8.sql"
cmp -s "$work/utf8.sql" "$build_dir/zbUdr-utf8.sql" || fail "build's zbUdr-utf8.sql differs"
# Every text argument and result of the UTF8 script is in UTF8, which the
# routines read in characters.
grep -q '^CREATE FUNCTION "TRIM" (A VARCHAR(180) CHARACTER SET UTF8)$' "$work/utf8.sql" ||
  fail "TRIM not declared in UTF8"
grep -E '^(CREATE FUNCTION |  RETURNS )' "$work/utf8.sql" > "$work/utf8-declarations"
[ "$(grep -o 'VARCHAR([0-9]*)' "$work/utf8-declarations" | wc -l)" -eq \
  "$(grep -o 'VARCHAR([0-9]*) CHARACTER SET UTF8' "$work/utf8-declarations" | wc -l)" ] ||
  fail "a text of zbUdr-utf8.sql not in UTF8"
[ "$(grep -c 'CHARACTER SET UTF8' "$work/utf8-declarations")" -ge 20 ] || fail "too few UTF8 texts"
[ "$(grep -c '^CREATE FUNCTION ' "$work/udr.sql")" -eq "$entries" ] || fail "expected $entries routines"
grep -q '^CREATE FUNCTION "TRIM" (A VARCHAR(180))$' "$work/udr.sql" || fail "TRIM not quoted or not VARCHAR(180)"
# The drop script and the switch work on what the database declares
# (tests/migrate runs them): the drop script on the routines of module
# zbUdr, the switch on the module's entry points (its table written twice:
# for the count before the visit and for the visit) and on its other
# exports, which it names.
grep -q "TRIM(f.RDB\$ENTRYPOINT) STARTING WITH 'zbUdr!')$" "$work/drop.sql" || fail "the drop script does not take module zbUdr's routines"
! grep -q '^DROP \|^ALTER ' "$work/drop.sql" "$work/alter.sql" || fail "a DROP or ALTER statement outside the blocks"
[ "$(grep "^          WHEN 'ZB_[a-z_]*' THEN '[^-]" "$work/alter.sql" | sort -u | wc -l)" -eq "$entry_points" ] || fail "expected $entry_points entry points in the switch"
[ "$(grep "^          WHEN '[A-Za-z_]*' THEN '-'$" "$work/alter.sql" | sort -u | wc -l)" -eq $((exports - entry_points)) ] || fail "expected $((exports - entry_points)) other exports in the switch"
grep -q '^CREATE FUNCTION NOW$' "$work/udr.sql" || fail "NOW should have no parameter list"
grep -q "^  EXTERNAL NAME 'zbUdr!ZB_round' ENGINE UDR;$" "$work/udr.sql" || fail "ROUND's external name"
[ "$(grep -c "'zbUdr!ZB_round'" "$work/udr.sql")" -eq 2 ] || fail "ROUND and RND share ZB_round"
! grep -q CSTRING <(grep -v '^--' "$work/udr.sql") || fail "CSTRING left in the routine signatures"
# One routine name for each entry point. That the module registers each of
# them is checked by what runs: fuzz_udr finds, through the module's entry
# point, a routine for every entry point of the catalogue, and the engine
# tests declare every routine from this script and call each.
# (A quoted name's statement is a string of its block: its quotes doubled.)
sed -n "s/^  EXTERNAL NAME '\{1,2\}zbUdr!\([A-Za-z_]*\)'\{1,2\} ENGINE UDR'\{0,1\};$/\1/p" "$work/udr.sql" \
  | sort -u > "$work/names"
[ "$(wc -l < "$work/names")" -eq "$entry_points" ] || fail "expected $entry_points distinct routine names"
"$tool" --udr --module-name "o'dd" "$module" > "$work/named.sql"
grep -q "EXTERNAL NAME 'o''dd!ZB_abs'" "$work/named.sql" || fail "module name not quoted as a literal"
# In the switch the external name is a literal inside the statement's text.
"$tool" --udr --alter --module-name "o'dd" "$module" > "$work/named-alter.sql"
grep -qF "' EXTERNAL NAME ' || '''o''''dd!' || routine" "$work/named-alter.sql" \
  || fail "module name not quoted twice in the switch"
# Without --udr, --alter is the way back, the legacy module's name quoted
# twice as well.
"$tool" --alter --module-name "o'dd" "$module" > "$work/named-back.sql"
grep -qF "''' MODULE_NAME ' || '''o''''dd''';" "$work/named-back.sql" \
  || fail "module name not quoted twice in the way back"
if "$tool" --alter --drop "$module" 2> /dev/null; then fail "--alter with --drop accepted"; fi
if "$tool" --udr --alter --drop "$module" 2> /dev/null; then fail "--alter with --drop accepted"; fi

# Installation: the module into a udr folder, the scripts beside zbUdf.sql.
DESTDIR="$work/stage" cmake --install "$build_dir" > /dev/null
installed=$(find "$work/stage" -name libzbUdr.so | head -n 1)
[ -n "$installed" ] || fail "install did not place libzbUdr.so"
[ "$(basename "$(dirname "$installed")")" = udr ] || fail "libzbUdr.so not in a udr folder: $installed"
doc=$(dirname "$(find "$work/stage" -name zbUdf.sql | head -n 1)")
for script in zbUdr zbUdr-drop zbUdr-win1251 zbUdr-utf8 zbUdr-switch zbUdf-switch; do
  [ -f "$doc/$script.sql" ] || fail "$script.sql not beside zbUdf.sql"
done
echo "udr module and scripts: ok"
