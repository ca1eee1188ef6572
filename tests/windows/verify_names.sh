#!/usr/bin/env bash
# The script of zbudf-ddl.exe --verify (written under Wine) run by isql in
# the Linux engine (embedded) over legacy declarations whose MODULE_NAME is
# written as Windows administrators write it: in any case, with or without
# .dll, with a folder in '\' or '/'; read, as the server reads it, up to the
# first blank (C:\Program Files\... opens C:\Program). The script lists each
# such wrong declaration of the module, none of another module, and nothing
# over the shipped declarations under a Windows name; the Linux tool's
# script, which judges names as the Linux server opens them, lists none of
# the Windows names (the difference this test is about).
#   verify_names.sh WINE_RUN BITS PREFIX TOOL_EXE MODULE_DLL HOST_DIR WORK_DIR
set -euo pipefail
run=$1 bits=$2 prefix=$3 exe=$4 dll=$5 host=$6 work=$7
here=$(cd "$(dirname "$0")" && pwd)
scripts=$(cd "$here/../../scripts" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
for tool in isql-fb fb_config; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/root/UDF" "$work/udf" "$work/udr"

# The script as an administrator writes it, in the server's root: the tool
# and ib_util.dll there (the build's stand-in), the module in UDF\.
cp "$dll" "$work/root/UDF/zbUdf.dll"
cp "$exe" "$work/root/zbudf-ddl.exe"
cp "$(dirname "$dll")/ib_util.dll" "$work/root/ib_util.dll"
(cd "$work/root" && "$run" "$bits" "$prefix" "$work/root/zbudf-ddl.exe" --verify 'UDF\zbUdf.dll') > "$work/windows.sql"
grep -q "^-- *'ZBUDF.DLL' or 'ZBUDF' (in any case, with or without a folder, up to a blank)$" "$work/windows.sql" \
  || fail "the script does not name the module's Windows names"
cp "$host/zbUdf.so" "$work/udf/zbUdf.so"
cp "$host/libzbUdr.so" "$work/udr/libzbUdr.so"
"$host/zbudf-ddl" --verify "$work/udf/zbUdf.so" > "$work/linux.sql"

# UdfAccess = Full: the engine takes a declaration whose MODULE_NAME holds a
# '/' only from a folder it allows; none is called.
bash "$scripts/embedded-root.sh" --set 'UdfAccess = Full' "$work/fb" "$work/udf" "$work/udr"
export FIREBIRD_LOCK=$work/lock FIREBIRD_TMP=$work
unset ISC_USER ISC_PASSWORD
sql() { FIREBIRD=$work/fb isql-fb -q -user SYSDBA "$@"; }

# run_verify SCRIPT DB: its rows, blanks collapsed, in $work/listed; isql's
# exit status in $status.
run_verify() {
  status=0
  sql -i "$1" "$2" > "$work/out" 2> "$work/messages" || status=$?
  awk 'NF && !/^FUNCTION_NAME +ENTRY_POINT +DIFFERENCE +DECLARED +EXPECTED *$/ && !/^[= ]+$/ {
         $1 = $1; print }' "$work/out" > "$work/listed"
}

# The shipped declarations under Windows names: nothing to list.
for name in 'ZBUDF.DLL' 'C:\Firebird\Firebird_3_0\UDF\zbUdf.dll' 'D:/Firebird/udf/ZbUdf'; do
  db=$work/shipped.fdb
  rm -f "$db"
  sql <<< "CREATE DATABASE '$db' DEFAULT CHARACTER SET UTF8;"
  sed "s|MODULE_NAME 'zbUdf'|MODULE_NAME '$(printf '%s' "$name" | sed 's/[\\&|]/\\&/g')'|" "$host/zbUdf.sql" > "$work/shipped.sql"
  [ "$(grep -cF "MODULE_NAME '$name'" "$work/shipped.sql")" -gt 0 ] || fail "no declaration renamed to $name"
  sql -i "$work/shipped.sql" "$db"
  run_verify "$work/windows.sql" "$db"
  [ "$status" -eq 0 ] && [ ! -s "$work/out" ] && [ ! -s "$work/messages" ] \
    || { cat "$work/out" "$work/messages"; fail "the shipped declarations as $name: listed, or isql exited with $status"; }
done

# A wrong declaration (ZB_now takes no argument) under each name: those the
# Windows server opens as UDF\zbUdf.dll are listed, the others not.
db=$work/names.fdb
sql <<< "CREATE DATABASE '$db' DEFAULT CHARACTER SET UTF8;"
i=0 expected= linux_expected=
while IFS='|' read -r listed name; do
  i=$((i + 1))
  sql "$db" <<< "DECLARE EXTERNAL FUNCTION W$i DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_now' MODULE_NAME '$name'; COMMIT;"
  [ "$listed" = yes ] && expected+="W$i ZB_now argument count 1 0"$'\n'
  case $name in zbUdf | zbUdf.so) linux_expected+="W$i ZB_now argument count 1 0"$'\n' ;; esac
done << 'EOF'
yes|zbUdf
yes|ZBUDF
yes|zbUdf.dll
yes|ZBUDF.DLL
yes|zbudf.Dll
yes|UDF\zbUdf
yes|C:\Firebird\Firebird_3_0\UDF\zbUdf.dll
yes|zbUdf.dll some words after a blank
yes|D:/Firebird/UDF/ZbUdf.DLL
yes|\\server\share\UDF\ZBUDF
no|zbUdf2
no|zbUdf.so
no|zbUdf.dll.bak
no|zbUdf.dll\other
no|C:\UDF\libzbUdf
no|C:\Program Files\Firebird\Firebird_3_0\UDF\zbUdf.dll
EOF
run_verify "$work/windows.sql" "$db"
printf '%s' "$expected" | LC_ALL=C sort > "$work/expected"
LC_ALL=C sort "$work/listed" > "$work/listed.sorted"
diff "$work/expected" "$work/listed.sorted" || fail "the Windows script lists other declarations than those of the module"
[ "$status" -ne 0 ] || fail "isql exited with 0 after listing differences"
rows=$(wc -l < "$work/expected")
grep -qF "conversion error from string \"$rows differences in $rows declarations, listed above\"" "$work/messages" \
  || { cat "$work/messages"; fail "no count of $rows differences"; }

# The Linux tool's script over the same database: the Linux server opens
# only zbUdf and zbUdf.so of these names as its module.
run_verify "$work/linux.sql" "$db"
[ "$(LC_ALL=C sort "$work/listed")" = "$(printf '%s' "$linux_expected" | LC_ALL=C sort)" ] \
  || { cat "$work/listed"; fail "the Linux script lists other declarations than those of zbUdf and zbUdf.so"; }
echo "zbudf-ddl.exe --verify: $rows Windows names of the module listed, $((i - rows)) others not, the shipped declarations under 3 Windows names not"
