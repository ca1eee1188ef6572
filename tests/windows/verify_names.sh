#!/usr/bin/env bash
# The script of zbudf-ddl.exe --verify (written under Wine) run by isql in
# the Linux engine (embedded) over legacy declarations whose MODULE_NAME is
# written as Windows administrators write it: in any case, with or without
# .dll, with a folder in '\' or '/'; read, as the server reads it, up to the
# first blank (C:\Program Files\... opens C:\Program). The script lists each
# such wrong declaration of the module, none of another module, and nothing
# over the shipped declarations under a Windows name; a name meant for the
# module that the Windows server does not open (a Linux .so, a folder with a
# blank) it lists with the name to write. The Linux tool's script, which
# judges names as the Linux server opens them, lists the Windows names so
# (the difference this test is about).
#   verify_names.sh WINE_RUN BITS PREFIX TOOL_EXE MODULE_DLL HOST_DIR WORK_DIR
set -euo pipefail
run=$1 bits=$2 prefix=$3 exe=$4 dll=$5 host=$6 work=$7
here=$(cd "$(dirname "$0")" && pwd)
support=$(cd "$here/../support" && pwd)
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
bash "$support/embedded-root.sh" --set 'UdfAccess = Full' "$work/fb" "$work/udf" "$work/udr"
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

# A wrong declaration (ZB_now takes no argument) under each name, with what
# each platform's script lists of it: "opens", a name that platform's server
# opens as the module's file, its argument count; "meant", a name meant for
# the module (its last part after '/' or '\', in any case, with .so, .dll or
# neither) that the server does not open, a module name row with the name
# to write besides; "no", another module's name, nothing.
db=$work/names.fdb
sql <<< "CREATE DATABASE '$db' DEFAULT CHARACTER SET UTF8;"
# expect LIST VERDICT N NAME: the rows VERDICT gives declaration WN, added to
# the variable LIST; the declarations with rows counted in LIST_count.
expect() {
  local -n rows=$1 count=$1_count
  case $2 in
    opens) rows+="W$3 ZB_now argument count 1 0"$'\n'; count=$((count + 1)) ;;
    meant) rows+="W$3 ZB_now module name $(printf '%s' "${4:0:24}" | awk '{ $1 = $1; print }') zbUdf"$'\n'
           rows+="W$3 ZB_now argument count 1 0"$'\n'; count=$((count + 1)) ;;
    no) ;;
    *) fail "no verdict $2" ;;
  esac
}
i=0 expected= expected_count=0 linux_expected= linux_expected_count=0
while IFS='|' read -r windows linux name; do
  i=$((i + 1))
  sql "$db" <<< "DECLARE EXTERNAL FUNCTION W$i DOUBLE PRECISION RETURNS DOUBLE PRECISION BY VALUE
  ENTRY_POINT 'ZB_now' MODULE_NAME '$name'; COMMIT;"
  expect expected "$windows" "$i" "$name"
  expect linux_expected "$linux" "$i" "$name"
done << 'EOF'
opens|opens|zbUdf
opens|meant|ZBUDF
opens|meant|zbUdf.dll
opens|meant|ZBUDF.DLL
opens|meant|zbudf.Dll
opens|meant|UDF\zbUdf
opens|meant|C:\Firebird\Firebird_3_0\UDF\zbUdf.dll
opens|no|zbUdf.dll some words after a blank
opens|meant|D:/Firebird/UDF/ZbUdf.DLL
opens|meant|\\server\share\UDF\ZBUDF
no|no|zbUdf2
meant|opens|zbUdf.so
no|no|zbUdf.dll.bak
no|no|zbUdf.dll\other
no|no|C:\UDF\libzbUdf
meant|meant|C:\Program Files\Firebird\Firebird_3_0\UDF\zbUdf.dll
EOF
# check_listed SCRIPT EXPECTED COUNT WHO: SCRIPT lists exactly the rows
# EXPECTED, fails, and counts them over COUNT declarations.
check_listed() {
  run_verify "$1" "$db"
  diff <(printf '%s' "$2" | LC_ALL=C sort) <(LC_ALL=C sort "$work/listed") \
    || fail "the $4 script lists other rows than those of the module's names"
  [ "$status" -ne 0 ] || fail "the $4 script: isql exited with 0 after listing differences"
  local rows
  rows=$(printf '%s' "$2" | wc -l)
  grep -qF "conversion error from string \"$rows differences in $3 declarations, listed above\"" "$work/messages" \
    || { cat "$work/messages"; fail "the $4 script: no count of $rows differences in $3 declarations"; }
}
check_listed "$work/windows.sql" "$expected" "$expected_count" Windows
# The Linux tool's script over the same database judges the names as the
# Linux server opens them: only zbUdf and zbUdf.so, in that case, open it.
check_listed "$work/linux.sql" "$linux_expected" "$linux_expected_count" Linux
echo "zbudf-ddl.exe --verify: $i names, each listed as each platform's server opens it or as meant for the module, the shipped declarations under 3 Windows names not"
