#!/usr/bin/env bash
# zbudf-ddl: the scripts it writes, its errors, and the installed copy of the
# declaration script, which must equal what the tool says of the installed module.
set -euo pipefail
tool=$1 module=$2 build_dir=$3 bad_module=$4
table=$build_dir/tests/signatures/zbudf_catalogue_table
read -r entries _ _ < <("$table" counts)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$tool" "$module" > "$work/ddl.sql"
[ "$(grep -c '^DECLARE EXTERNAL FUNCTION ' "$work/ddl.sql")" -eq "$entries" ] || fail "expected $entries declarations"
grep -q '^DECLARE EXTERNAL FUNCTION "TRIM"$' "$work/ddl.sql" || fail "TRIM is not quoted"
grep -q '^DECLARE EXTERNAL FUNCTION ROUND$' "$work/ddl.sql" || fail "ROUND should stay unquoted"
grep -q "ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdf';" "$work/ddl.sql" || fail "default module name"
# The quoted name runs from a block that declares it in dialect 3 only.
grep -q "^    EXECUTE STATEMENT '$" "$work/ddl.sql" || fail "TRIM not declared through EXECUTE STATEMENT"
grep -q "^  ENTRY_POINT ''ZB_trim'' MODULE_NAME ''zbUdf''';$" "$work/ddl.sql" || fail "TRIM's statement text"
"$tool" --drop "$module" > "$work/drop.sql"
# The drop script works on what the database declares (tests/migrate runs
# it): one block over the module's entry points and its other ZB_ exports,
# no statement per name.
zb_exports=$("$table" exports | grep -c '^ZB_')
[ "$(grep -o "'ZB_[a-z_]*'" "$work/drop.sql" | sort -u | wc -l)" -eq "$zb_exports" ] || fail "expected $zb_exports entry points in the drop script"
! grep -q '^DROP ' "$work/drop.sql" || fail "a DROP statement outside the block"
cmp -s "$work/drop.sql" "$build_dir/zbUdf-drop.sql" || fail "build's zbUdf-drop.sql differs from the tool's output"
"$tool" --module-name "o'dd" "$module" > "$work/named.sql"
grep -q "MODULE_NAME 'o''dd';" "$work/named.sql" || fail "module name not quoted as a literal"
# In the drop script the name is a SIMILAR TO pattern: quotes doubled, its
# own characters escaped.
"$tool" --drop --module-name "o'd_d%" "$module" > "$work/named-drop.sql"
grep -qF "SIMILAR TO UPPER('(%[/\\\\])?o''d\\_d\\%(.so|.dll)?') ESCAPE '\\'" "$work/named-drop.sql" \
  || fail "module name not written as a pattern in the drop script"

# A name that would end a comment line or an external routine's module part
# is a usage error, and nothing is written.
for bad in $'zbUdf\nDROP TABLE t;' "zb!Udf" $'zb\tUdf' ""; do
  for job in "" --udr --verify; do
    status=0
    "$tool" $job --module-name "$bad" "$module" > "$work/out" 2> /dev/null || status=$?
    [ "$status" -eq 2 ] && [ ! -s "$work/out" ] || fail "${job:-create} --module-name '$bad': status $status"
  done
done
# A module path with a newline stays inside the verify script's comments.
mkdir "$work/odd"$'\n'"DROP TABLE t;"
cp "$module" "$work/odd"$'\n'"DROP TABLE t;/zbUdf.so"
"$tool" --verify "$work/odd"$'\n'"DROP TABLE t;/zbUdf.so" > "$work/odd.sql"
! grep -q '^DROP TABLE' "$work/odd.sql" || fail "the module path's newline ended a comment line"

# The build's own scripts are the tool's output.
cmp -s "$work/ddl.sql" "$build_dir/zbUdf.sql" || fail "build's zbUdf.sql differs from the tool's output"

# --charset: every text type of a declaration gets the clause, nothing else
# changes but one header line; the name is taken in any case, written upper.
"$tool" --charset win1251 "$module" > "$work/win1251.sql"
grep -q '^-- Text arguments and results are declared in character set WIN1251.$' "$work/win1251.sql" \
  || fail "--charset header line missing"
bare=$(grep -v '^--' "$work/win1251.sql" | grep -E 'CSTRING\([0-9]+\)($|[^ ]| [^C])' || true)
[ -z "$bare" ] || fail "a text type without CHARACTER SET WIN1251: $bare"
[ "$(grep -v '^--' "$work/win1251.sql" | grep -o 'CSTRING([0-9]*) CHARACTER SET WIN1251' | wc -l)" -eq \
  "$(grep -v '^--' "$work/ddl.sql" | grep -o 'CSTRING([0-9]*)' | wc -l)" ] || fail "--charset changed the number of text types"
grep -v '^-- Text arguments and results are declared' "$work/win1251.sql" | sed 's/ CHARACTER SET WIN1251//g' \
  | cmp -s - "$work/ddl.sql" || fail "--charset changed more than the text types"
grep -q '^  RETURNS CSTRING(250) CHARACTER SET WIN1251$' "$work/win1251.sql" || fail "S_UPPER's result has no character set"
"$tool" --charset Utf8 "$module" > "$work/utf8.sql"
grep -q 'CSTRING(180) CHARACTER SET UTF8, INTEGER, INTEGER$' "$work/utf8.sql" \
  || fail "--charset Utf8 not written as UTF8"
"$tool" --drop --charset WIN1251 "$module" > "$work/drop-win1251.sql"
cmp -s "$work/drop-win1251.sql" "$work/drop.sql" || fail "--charset changed the drop script"
cmp -s "$work/win1251.sql" "$build_dir/zbUdf-win1251.sql" || fail "build's zbUdf-win1251.sql differs from the tool's output"

# An unknown character set, an alias or a missing name: usage error, status 2,
# nothing on standard output, a message naming the set.
for bad in KOI8 WIN_1251 UNICODE "WIN1251;" "" "WIN1251 "; do
  status=0
  "$tool" --charset "$bad" "$module" > "$work/out" 2> "$work/err" || status=$?
  [ "$status" -eq 2 ] || fail "--charset '$bad' exited with $status, not 2"
  [ ! -s "$work/out" ] || fail "--charset '$bad' wrote a script"
  grep -q "unknown character set '$bad'" "$work/err" || fail "no clear message for --charset '$bad': $(cat "$work/err")"
done
status=0
"$tool" "$module" --charset > "$work/out" 2> /dev/null || status=$?
[ "$status" -eq 2 ] && [ ! -s "$work/out" ] || fail "--charset without a name: status $status"
"$tool" --help > "$work/help" || fail "--help failed"
grep -q -- '--charset NAME' "$work/help" || fail "--help does not list --charset"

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

# Files the tool is given that are not regular files, and options given
# twice: each ends at once (a FIFO would block an open or a read for ever,
# /dev/zero never end) with its own message. A timeout of 10 s is far more
# than any of them takes; it only keeps a fault from hanging the run.
mkfifo "$work/fifo"
mkdir "$work/folder"
# arguments | exit status | message on stderr
refusals=(
  "--check $module --conf /dev/zero|1|--conf /dev/zero is a character device, not a regular file"
  "--check $module --conf $work/fifo|1|--conf $work/fifo is a FIFO, not a regular file"
  "--check $module --conf $work/folder|1|--conf $work/folder is a directory, not a regular file"
  "--check $module --udr-module $work/fifo|1|--udr-module $work/fifo is a FIFO, not a regular file"
  "--check --udr --udr-module /dev/zero|1|--udr-module /dev/zero is a character device, not a regular file"
  "--check $work/fifo|1|the module $work/fifo is a FIFO, not a regular file"
  "--verify /dev/zero|1|the module /dev/zero is a character device, not a regular file"
  "--udr $work/folder|1|the module $work/folder is a directory, not a regular file"
  "$work/fifo|1|the module $work/fifo is a FIFO, not a regular file"
  "--module-name a --module-name b $module|2|--module-name given twice"
  "--drop --drop $module|2|--drop given twice"
  "--udr --udr $module|2|--udr given twice"
  "--charset UTF8 --charset WIN1251 $module|2|--charset given twice"
  "--check --check $module|2|--check given twice"
  "--verify $module --verify|2|--verify given twice"
  "--check $module --conf a --conf b|2|--conf given twice"
)
for c in "${refusals[@]}"; do
  IFS='|' read -r args status message <<< "$c"
  read -ra argv <<< "$args"
  rc=0
  timeout 10 "$tool" "${argv[@]}" > "$work/out" 2> "$work/err" || rc=$?
  [ $rc -eq "$status" ] || fail "zbudf-ddl $args: exit status $rc, expected $status"
  grep -qxF "zbudf-ddl: $message" "$work/err" || fail "zbudf-ddl $args: no '$message': $(cat "$work/err")"
  [ ! -s "$work/out" ] || fail "zbudf-ddl $args wrote: $(head -c 200 "$work/out")"
done

# Installed copy: install into a staging root and compare with the tool's
# output on the module installed there.
DESTDIR="$work/stage" cmake --install "$build_dir" > /dev/null
installed_module=$(find "$work/stage" -name zbUdf.so | head -n 1)
installed_sql=$(find "$work/stage" -name zbUdf.sql | head -n 1)
[ -n "$installed_module" ] && [ -n "$installed_sql" ] || fail "install did not place zbUdf.so and zbUdf.sql"
"$tool" "$installed_module" > "$work/installed.sql"
cmp -s "$work/installed.sql" "$installed_sql" || fail "installed zbUdf.sql differs from the tool's output"
installed_win1251=$(find "$work/stage" -name zbUdf-win1251.sql | head -n 1)
[ -n "$installed_win1251" ] || fail "install did not place zbUdf-win1251.sql"
"$tool" --charset WIN1251 "$installed_module" > "$work/installed-win1251.sql"
cmp -s "$work/installed-win1251.sql" "$installed_win1251" \
  || fail "installed zbUdf-win1251.sql differs from the tool's output"
echo "ddl tool: ok"
