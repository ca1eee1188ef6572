#!/usr/bin/env bash
# zbudf-ddl --verify in the embedded engine: its script lists nothing and
# succeeds over the shipped declarations (legacy and external routines,
# plain, WIN1251 and UTF8, and those of the switch), and over wrong ones
# lists one row per difference and fails. The wrong declarations are declared and listed, never called.
set -euo pipefail
tool=$1 module=$2 udr_module=$3 lenient_udr=$4 build_dir=$5
read -r entries _ _ < <("$build_dir/tests/signatures/zbudf_catalogue_table" counts)
here=$(cd "$(dirname "$0")" && pwd)
support=$(cd "$here/../support" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Root "real" loads the modules of the build. Root "lenient" has a UDR module
# that takes any declaration of some of libzbUdr.so's names, as libzbUdr.so
# and as libother.so: there the wrong external routines can be declared.
mkdir -p "$work/udf" "$work/udr" "$work/lenient"
cp "$module" "$work/udf/zbUdf.so"
cp "$udr_module" "$work/udr/libzbUdr.so"
cp "$lenient_udr" "$work/lenient/libzbUdr.so"
cp "$lenient_udr" "$work/lenient/libother.so"
bash "$support/embedded-root.sh" "$work/real" "$work/udf" "$work/udr"
bash "$support/embedded-root.sh" "$work/lenient-root" "$work/udf" "$work/lenient"
export FIREBIRD_LOCK=$work/lock FIREBIRD_TMP=$work
unset ISC_USER ISC_PASSWORD
sql() { FIREBIRD=$work/$1 isql-fb -q -user SYSDBA "${@:2}"; }
create() { sql "$1" <<< "CREATE DATABASE '$2' DEFAULT CHARACTER SET UTF8;"; }

"$tool" --verify "$build_dir/zbUdf.sql" > /dev/null 2>&1 && fail "--verify accepted a file that is no module"

# run_verify DB [OPTION...]: the script's rows, blanks collapsed, in
# $work/listed; its messages in $work/messages; isql's exit status in $status.
# isql prints no header when there is no row, and the header again every 20.
run_verify() {
  local db=$1
  shift
  "$tool" --verify "$@" "$work/udf/zbUdf.so" > "$work/verify.sql"
  status=0
  sql real -nodbtriggers -i "$work/verify.sql" "$db" > "$work/out" 2> "$work/messages" || status=$?
  awk 'NF && !/^FUNCTION_NAME +ENTRY_POINT +DIFFERENCE +DECLARED +EXPECTED *$/ && !/^[= ]+$/ {
         $1 = $1; print }' "$work/out" > "$work/listed"
}

# Every symbol the module exports is an entry point the script checks.
"$tool" --verify "$work/udf/zbUdf.so" > "$work/verify.sql"
sed -n '/The entry points:/,/^-- Not listed/p' "$work/verify.sql" | tr -s ' \n' '\n\n' > "$work/checked"
for symbol in $(nm -D --defined-only "$module" | awk '{ print $3 }'); do
  grep -qx -- "$symbol" "$work/checked" || fail "the script does not check entry point $symbol"
done

# The shipped scripts, each in a UTF8 database (text lengths stored in
# bytes, four per character): nothing listed, isql exits 0. The legacy one
# also gets the declarations users write by hand for the entry points
# without a catalogue entry. The switch runs on a database declared from
# zbUdf.sql.
for script in zbUdf.sql zbUdf-win1251.sql zbUdr.sql zbUdr-win1251.sql zbUdr-utf8.sql zbUdr-switch.sql; do
  db=$work/${script%.sql}.fdb
  create real "$db"
  if [ "$script" = zbUdr-switch.sql ]; then
    sql real -i "$build_dir/zbUdf.sql" "$db"
    sql real -i "$build_dir/$script" "$db" > "$work/switch.out" || fail "$script: isql failed"
    [ "$(grep -c ': switched to the external routine zbUdr!' "$work/switch.out")" -eq "$entries" ] ||
      { cat "$work/switch.out"; fail "$script did not switch $entries functions"; }
  else
    sql real -i "$build_dir/$script" "$db"
  fi
  [ "$(sql real "$db" <<< 'SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE RDB$SYSTEM_FLAG = 0;' |
       awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }')" = "$entries" ] || fail "$script did not declare $entries functions"
  if [ "$script" = zbUdf.sql ]; then
    sql real "$db" << 'EOF'
DECLARE EXTERNAL FUNCTION GETUDF INTEGER RETURNS CSTRING(120)
  ENTRY_POINT 'getudf' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION GETPARAM INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'getparam' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION DATETIME_TO_STR DOUBLE PRECISION RETURNS CSTRING(36) FREE_IT
  ENTRY_POINT 'ZB_datetime_to_str' MODULE_NAME 'zbUdf';
COMMIT;
EOF
  fi
  run_verify "$db"
  [ "$status" -eq 0 ] || { cat "$work/out" "$work/messages"; fail "$script: isql exited with $status"; }
  [ ! -s "$work/out" ] && [ ! -s "$work/messages" ] || { cat "$work/out" "$work/messages"; fail "$script: listed"; }
done

db=$work/wrong.fdb
create lenient-root "$db"
sql lenient-root -i "$here/legacy_declarations.sql" "$db"
sql lenient-root "$db" << EOF
-- The module named with its directory, which the server must allow.
DECLARE EXTERNAL FUNCTION TIMER_PATH RETURNS INTEGER
  ENTRY_POINT 'ZB_timer' MODULE_NAME '$work/udf/zbUdf';
COMMIT;
EOF
sql lenient-root "$db" << 'EOF'
-- External routines, wrong: no arguments, one fewer, one more, a text for
-- a number and the reverse, a date for a number, a routine the module lacks,
-- one in a package, one of another module.
CREATE FUNCTION U_DAY0 RETURNS INTEGER EXTERNAL NAME 'zbUdr!ZB_day' ENGINE UDR;
CREATE FUNCTION U_BITAND1 (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'zbUdr!ZB_bitand' ENGINE UDR;
CREATE FUNCTION U_IIFF2 (A INTEGER, B DOUBLE PRECISION) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'zbUdr!ZB_iiff' ENGINE UDR;
CREATE FUNCTION U_ROUND3 (A DOUBLE PRECISION, B INTEGER, C INTEGER) RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'zbUdr!ZB_round' ENGINE UDR;
CREATE FUNCTION U_SUBSTR_TEXT (A VARCHAR(180), B VARCHAR(5), C INTEGER) RETURNS VARCHAR(180)
  EXTERNAL NAME 'zbUdr!ZB_substr' ENGINE UDR;
CREATE FUNCTION U_LEN_NUMBER (A INTEGER) RETURNS INTEGER EXTERNAL NAME 'zbUdr!ZB_length' ENGINE UDR;
CREATE FUNCTION U_TRIM_NUMBER (A VARCHAR(180)) RETURNS INTEGER EXTERNAL NAME 'zbUdr!ZB_trim' ENGINE UDR;
CREATE FUNCTION U_ABS_DATE (A DATE) RETURNS DOUBLE PRECISION EXTERNAL NAME 'zbUdr!ZB_abs' ENGINE UDR;
CREATE FUNCTION U_GETUDF (A INTEGER) RETURNS VARCHAR(120) EXTERNAL NAME 'zbUdr!getudf' ENGINE UDR;
CREATE FUNCTION U_OTHER RETURNS INTEGER EXTERNAL NAME 'other!ZB_day' ENGINE UDR;
SET TERM ^ ;
CREATE PACKAGE P AS BEGIN FUNCTION DAY0 RETURNS INTEGER; END^
CREATE PACKAGE BODY P AS BEGIN
  FUNCTION DAY0 RETURNS INTEGER EXTERNAL NAME 'zbUdr!ZB_day' ENGINE UDR;
END^
SET TERM ; ^
-- External routines, right: other numbers, texts of other lengths and
-- character sets, a domain and a column's type, a routine's extra name part.
CREATE DOMAIN SERIAL_DATE AS DOUBLE PRECISION;
CREATE TABLE T (C INTEGER);
CREATE FUNCTION R_ROUND_INT (A INTEGER, B SMALLINT) RETURNS INTEGER
  EXTERNAL NAME 'zbUdr!ZB_round' ENGINE UDR;
CREATE FUNCTION R_UPPER (A VARCHAR(10) CHARACTER SET UTF8) RETURNS VARCHAR(500) CHARACTER SET UTF8
  EXTERNAL NAME 'zbUdr!ZB_s_upper' ENGINE UDR;
CREATE FUNCTION R_FORMAT (A NUMERIC(18, 4), B BIGINT, C DECIMAL(9, 2)) RETURNS CHAR(30)
  EXTERNAL NAME 'zbUdr!ZB_format' ENGINE UDR;
CREATE FUNCTION R_DAY (A SERIAL_DATE) RETURNS TYPE OF COLUMN T.C
  EXTERNAL NAME 'zbUdr!ZB_day!more' ENGINE UDR;
-- Triggers and a procedure naming the module's routines, which are
-- functions: the engine takes the triggers, and refuses each when it runs.
CREATE TRIGGER T_BI BEFORE INSERT ON T EXTERNAL NAME 'zbUdr!ZB_day' ENGINE UDR;
CREATE TRIGGER ON_CONNECT ON CONNECT EXTERNAL NAME 'zbUdr!ZB_now' ENGINE UDR;
CREATE PROCEDURE P_NOW RETURNS (D DOUBLE PRECISION) EXTERNAL NAME 'zbUdr!ZB_now' ENGINE UDR;
COMMIT;
EOF
# The connect trigger fails every connection with the real module; isql
# -nodbtriggers, as SYSDBA, still connects (run_verify does so).
out=$(sql real "$db" <<< 'SELECT 1 FROM RDB$DATABASE;' 2>&1) || true
grep -q 'Entry point not found' <<< "$out" || fail "a connection past the UDR connect trigger: $out"

# One row per difference; the legacy rows first, which a --module-name of
# the UDR module does not change.
cat > "$work/legacy" << 'EOF'
BEGINDATE ZB_begindate argument 1 passing BY REFERENCE BY VALUE
BEGINDATE ZB_begindate argument 2 passing BY REFERENCE BY VALUE
BIT_AND_REF ZB_bitand result passing BY REFERENCE BY VALUE
DATETIME_INT ZB_datetime_to_str result type INTEGER CSTRING(36)
DATETIME_INT ZB_datetime_to_str result passing BY VALUE FREE_IT
DATE_NOT_FREED ZB_date_to_str result passing BY REFERENCE FREE_IT
DAY_INT ZB_day argument 1 type INTEGER DOUBLE PRECISION
DUMP_VALUE ZB_dump result passing BY VALUE BY REFERENCE
DUMP_WIDER ZB_dump result type DOUBLE PRECISION INTEGER
GETPARAM_REF getparam result passing BY REFERENCE BY VALUE
GETPARAM_TEXT getparam result type CSTRING(10) INTEGER
GETPARAM_TEXT getparam result passing BY REFERENCE BY VALUE
GETUDF_FREE getudf result passing FREE_IT BY REFERENCE
GETUDF_INT getudf result type INTEGER CSTRING(105)
GETUDF_INT getudf result passing BY VALUE BY REFERENCE
LTRIM_FREE ZB_ltrim result passing FREE_IT BY REFERENCE
MOD_DESC ZB_mod argument 2 passing BY DESCRIPTOR BY REFERENCE
NOW_ARG ZB_now argument count 1 0
NO_SUCH ZB_nothing entry point not in the module one of the module's
RAND_FILE ZB_rand result passing BY REFERENCE BY VALUE
RAND_REF ZB_rand result passing BY REFERENCE BY VALUE
SUBSTR2 ZB_substr argument count 2 3
SUBSTR_PARAM ZB_substr result PARAMETER 1 CSTRING(180)
TIMER_PATH ZB_timer result passing BY REFERENCE BY VALUE
UPPER_LONG ZB_s_upper argument 1 length CSTRING(300) CSTRING(250)
BITAND_DLL ZB_bitand module name zbUdf.dll zbUdf
BITAND_UPPER ZB_bitand module name ZBUDF zbUdf
BITAND_WIN ZB_bitand module name C:\udf\zbUdf.dll zbUdf
EOF
cat > "$work/routines" << 'EOF'
P.DAY0 zbUdr!ZB_day argument count 0 1
U_ABS_DATE zbUdr!ZB_abs argument 1 kind DATE any number
U_BITAND1 zbUdr!ZB_bitand argument count 1 2
U_DAY0 zbUdr!ZB_day argument count 0 1
U_GETUDF zbUdr!getudf routine not in the module one of the module's
U_IIFF2 zbUdr!ZB_iiff argument count 2 3
U_LEN_NUMBER zbUdr!ZB_length argument 1 kind INTEGER any text
U_ROUND3 zbUdr!ZB_round argument count 3 2
U_SUBSTR_TEXT zbUdr!ZB_substr argument 2 kind VARCHAR(5) any number
U_TRIM_NUMBER zbUdr!ZB_trim result kind INTEGER any text
ON_CONNECT zbUdr!ZB_now routine kind TRIGGER FUNCTION
P_NOW zbUdr!ZB_now routine kind PROCEDURE FUNCTION
T_BI zbUdr!ZB_day routine kind TRIGGER FUNCTION
EOF

# expect_listed ROWS... [-- OPTION...]: the script lists exactly the rows of
# those files, in name order, and fails, its message counting them.
expect_listed() {
  local files=() rows names
  while [ $# -gt 0 ] && [ "$1" != -- ]; do files+=("$1"); shift; done
  [ $# -eq 0 ] || shift
  run_verify "$db" "$@"
  cat "${files[@]}" | LC_ALL=C sort -s -k1,1 > "$work/expected"
  diff "$work/expected" "$work/listed" || fail "listed differences are not the expected ones ($*)"
  [ "$status" -ne 0 ] || fail "isql exited with 0 after listing differences ($*)"
  rows=$(wc -l < "$work/expected")
  names=$(cut -d' ' -f1 "$work/expected" | sort -u | wc -l)
  grep -qF "conversion error from string \"$rows differences in $names declarations, listed above\"" \
    "$work/messages" || { cat "$work/messages"; fail "no count of $rows differences in $names declarations"; }
}
expect_listed "$work/legacy" "$work/routines"
echo 'U_OTHER other!ZB_day argument count 0 1' > "$work/other"
expect_listed "$work/legacy" "$work/other" -- --module-name other
expect_listed "$work/legacy" -- --module-name "o'dd"
echo "ddl --verify: ok (4 shipped scripts: nothing listed; $(cat "$work/legacy" "$work/routines" | wc -l)" \
  "differences of wrong legacy declarations and external routines)"
