#!/usr/bin/env bash
# zbudf-ddl --verify in the embedded engine: its script lists nothing for the
# shipped declarations (plain and WIN1251) and one row per difference for
# wrong ones, which are declared and listed but never called.
set -euo pipefail
tool=$1 module=$2 ddl=$3 ddl_win1251=$4
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir -p "$work/udf"
cp "$module" "$work/udf/zbUdf.so"
bash "$scripts/embedded-root.sh" "$work/root" "$work/udf"
export FIREBIRD=$work/root FIREBIRD_LOCK=$work/lock FIREBIRD_TMP=$work
unset ISC_USER ISC_PASSWORD
"$tool" --verify "$work/udf/zbUdf.sql" > /dev/null 2>&1 && fail "--verify accepted a file that is no module"
"$tool" --verify "$work/udf/zbUdf.so" > "$work/verify.sql"

# The rows of the script's answer, blanks collapsed; isql prints no header
# when there is no row.
listed() {
  isql-fb -q -user SYSDBA -i "$work/verify.sql" "$1" 2>&1 |
    awk 'seen && NF { $1 = $1; print } /^=+ /{ seen = 1 }' > "$work/listed"
  if grep -q -E 'SQLSTATE|error' "$work/listed"; then cat "$work/listed"; fail "the script failed"; fi
}

# A UTF8 database: text lengths are stored in bytes, four per character.
db=$work/verify.fdb
isql-fb -q -user SYSDBA <<< "CREATE DATABASE '$db' DEFAULT CHARACTER SET UTF8;"
isql-fb -q -user SYSDBA -i "$ddl" "$db"
listed "$db"
[ ! -s "$work/listed" ] || { cat "$work/listed"; fail "the shipped declarations are listed"; }
isql-fb -q -user SYSDBA "$db" <<< 'SELECT COUNT(*) AS N FROM RDB$FUNCTIONS WHERE RDB$MODULE_NAME = '"'zbUdf'"';' |
  grep -E '^ *43 *$' > /dev/null || fail "the shipped script did not declare 43 functions"

# The declarations in WIN1251 agree too.
isql-fb -q -user SYSDBA <<< "CREATE DATABASE '$work/win1251.fdb' DEFAULT CHARACTER SET UTF8;"
isql-fb -q -user SYSDBA -i "$ddl_win1251" "$work/win1251.fdb"
listed "$work/win1251.fdb"
[ ! -s "$work/listed" ] || { cat "$work/listed"; fail "the WIN1251 declarations are listed"; }

isql-fb -q -user SYSDBA "$db" << 'EOF'
-- Wrong: one argument too few, no BY VALUE, a wrong type, shorter texts,
-- FREE_IT on a result inside the argument, a descriptor, a returned parameter.
DECLARE EXTERNAL FUNCTION SUBSTR2 CSTRING(180), INTEGER RETURNS CSTRING(180)
  ENTRY_POINT 'ZB_substr' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION BIT_AND_REF INTEGER, INTEGER RETURNS INTEGER
  ENTRY_POINT 'ZB_bitand' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION DAY_INT INTEGER RETURNS INTEGER BY VALUE
  ENTRY_POINT 'ZB_day' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION UPPER_SHORT CSTRING(100) RETURNS CSTRING(20)
  ENTRY_POINT 'ZB_s_upper' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION LTRIM_FREE CSTRING(180) RETURNS CSTRING(180) FREE_IT
  ENTRY_POINT 'ZB_ltrim' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION MOD_DESC INTEGER, INTEGER BY DESCRIPTOR RETURNS INTEGER BY VALUE
  ENTRY_POINT 'ZB_mod' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION SUBSTR_PARAM CSTRING(180), INTEGER, INTEGER RETURNS PARAMETER 1
  ENTRY_POINT 'ZB_substr' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION NOW_ARG INTEGER RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_now' MODULE_NAME 'zbUdf';
-- Right: a longer FREE_IT result, an argument declared NULL, the same entry
-- point under a second name, and an entry point that is not the module's.
DECLARE EXTERNAL FUNCTION LEN_NULL CSTRING(180) NULL RETURNS INTEGER BY VALUE
  ENTRY_POINT 'ZB_length' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION FORMAT_WIDE DOUBLE PRECISION, INTEGER, INTEGER
  RETURNS CSTRING(255) FREE_IT ENTRY_POINT 'ZB_format' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION ROUND2 DOUBLE PRECISION, INTEGER RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_round' MODULE_NAME 'zbUdf';
DECLARE EXTERNAL FUNCTION OTHER_UDF INTEGER RETURNS INTEGER
  ENTRY_POINT 'other_entry' MODULE_NAME 'otherUdf';
COMMIT;
EOF
listed "$db"
cat > "$work/expected" << 'EOF'
BIT_AND_REF ZB_bitand result passing BY REFERENCE BY VALUE
DAY_INT ZB_day argument 1 type INTEGER DOUBLE PRECISION
LTRIM_FREE ZB_ltrim result passing FREE_IT BY REFERENCE
MOD_DESC ZB_mod argument 2 passing BY DESCRIPTOR BY REFERENCE
NOW_ARG ZB_now argument count 1 0
SUBSTR2 ZB_substr argument count 2 3
SUBSTR_PARAM ZB_substr result PARAMETER 1 CSTRING(180)
UPPER_SHORT ZB_s_upper result length CSTRING(20) CSTRING(250)
UPPER_SHORT ZB_s_upper argument 1 length CSTRING(100) CSTRING(250)
EOF
diff "$work/expected" "$work/listed" || fail "listed differences are not the expected ones"
echo "ddl --verify: ok (shipped script: nothing listed; $(wc -l < "$work/expected") differences of 8 wrong declarations)"
