#!/usr/bin/env bash
# Inside a throwaway Debian root with the release's Firebird
# (tests/package/check_package.sh): installs the package with apt-get, so
# that apt resolves its dependencies, uses what it installed as a database
# administrator would, then removes and purges it and finds no file of it
# left, and the databases as they were.
#
#   in_root.sh WORK DEB_FILE VERSION
#
# WORK (mounted from outside) holds DEB_FILE and firebird-conf.sh, and gets
# the databases and logs; VERSION is the version zbudf-ddl reports.
set -euo pipefail
work=$1 deb=$1/$2 version=$3
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "   - $*"; }
# FB_ROOT (the server's root folder) and FB_CONF (its firebird.conf), written
# when the root was built.
. /.zbudf-env
firebird=${FB_ROOT##*/}
udf=$FB_ROOT/UDF/zbUdf.so
# The embedded engine's lock and temporary files stay out of the root.
export FIREBIRD_LOCK=$work/lock FIREBIRD_TMP=$work
apt=(apt-get -y -q -o Dpkg::Use-Pty=0)

# Every path of the root, the mounted work folder aside.
files() { find / -xdev -path "$work" -prune -o -print | sort; }
# SQL in the embedded engine as SYSDBA.
sql() { isql-fb -q -user SYSDBA "$@" 2>&1; }
create() { echo "CREATE DATABASE '$1' USER SYSDBA;" | isql-fb -q 2>&1; }
declare_from() {
  local out
  out=$(sql -i "$2" "$1") || true
  [ -z "$out" ] || fail "$2 gave output: $out"
}
# A few functions of each family; the answers as the legacy module gives them.
answers() {
  sql "$1" << 'EOF' | awk 'NF { $1 = $1; print }'
SET LIST ON;
SELECT BIT_AND(12, 10) AS BIT_AND_, ROUND(1.005, 2) AS ROUND_, MOD(-7, 3) AS MOD_,
       DATE_TO_STR(ENCODE_DATE(2010, 3, 15)) AS DATE_TEXT,
       '[' || "TRIM"('  ab c  ') || ']' AS TRIMMED, SUBSTR('abcdef', 2, 3) AS SUB,
       FORMATFLOAT('0,00', 1234567.891) AS MASKED, NUM_TO_STR(1234.5) AS NUM_TEXT,
       CMPSTR('abc', 'abc  ', 2) AS SAME, IIFS(0, 'x', 'y') AS CHOSEN
FROM RDB$DATABASE;
EOF
}
expected="BIT_AND_ 8
ROUND_ 1.010000000000000
MOD_ -1
DATE_TEXT 15.03.2010
TRIMMED [ab c]
SUB bcd
MASKED 1 234 567.89
NUM_TEXT 1234.5
SAME 1
CHOSEN y"
count_functions() {
  sql "$1" <<< "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE $2;" | awk '$1 == "N" { print $2 }'
}

files > "$work/before"

step "apt-get install ./$(basename "$deb")"
"${apt[@]}" install "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; }
notes=$(grep '^zbudf: ' "$work/install.log" || true)
[ "$(grep -c . <<< "$notes")" -eq 1 ] && [[ $notes == *"'zbudf-ddl --check $udf'"* ]] ||
  fail "postinst did not print its one line about zbudf-ddl --check: $notes"
dpkg -L zbudf > "$work/package-files"
[ "$(zbudf-ddl --version)" = "zbudf-ddl $version" ] || fail "zbudf-ddl --version: $(zbudf-ddl --version)"

step "zbudf-ddl --check on the server as packaged"
rc=0
zbudf-ddl --check "$udf" > "$work/check.log" || rc=$?
grep -E "^\[ ok \] UDR module: $FB_ROOT/plugins/udr/libzbUdr.so lies in the UDR path" "$work/check.log" > /dev/null ||
  { cat "$work/check.log"; fail "--check: the external routines' module not in place"; }
# Debian's configuration lets the server call no legacy UDF.
[ $rc -eq 1 ] && grep -E '^\[FAIL\] UdfAccess: ' "$work/check.log" > /dev/null ||
  { cat "$work/check.log"; fail "--check passed the packaged UdfAccess (exit status $rc)"; }
grep -F "systemctl restart firebird$firebird" "$work/check.log" > /dev/null ||
  { cat "$work/check.log"; fail "--check names another service than firebird$firebird"; }

step "zbudf-ddl --check with a module of the package missing: reinstall the package"
mv "$udf" "$work/zbUdf.so.kept"
rc=0
zbudf-ddl --check "$udf" > "$work/check.log" || rc=$?
mv "$work/zbUdf.so.kept" "$udf"
[ $rc -eq 1 ] && grep -A1 -xF "[FAIL] module: $udf does not exist" "$work/check.log" |
  grep -qxF '       fix: reinstall the package: apt-get install --reinstall zbudf' &&
  ! grep -qE 'cmake|chmod' "$work/check.log" ||
  { cat "$work/check.log"; fail "--check: a missing module of the package (exit status $rc)"; }

step "zbudf-ddl --check --udr: the external routines alone, as packaged"
# Debian's UdfAccess = None is all the external routines need: nothing fails;
# no server runs in the root, which is the one step left to do (status 3).
rc=0
zbudf-ddl --check --udr > "$work/check-udr.log" || rc=$?
[ $rc -eq 3 ] && ! grep -E '^\[FAIL\]|UdfAccess' "$work/check-udr.log" > /dev/null &&
  grep -E "^\[ ok \] UDR module: $FB_ROOT/plugins/udr/libzbUdr.so loads$" "$work/check-udr.log" > /dev/null &&
  grep -E "^\[ ok \] UDR module: $FB_ROOT/plugins/udr/libzbUdr.so lies in the UDR path" "$work/check-udr.log" > /dev/null ||
  { cat "$work/check-udr.log"; fail "--check --udr on the packaged server (exit status $rc)"; }

step "the external routines, declared from /usr/share/zbudf/zbUdr.sql"
create "$work/udr.fdb" > /dev/null || fail "database not created"
declare_from "$work/udr.fdb" /usr/share/zbudf/zbUdr.sql
got=$(answers "$work/udr.fdb")
[ "$got" = "$expected" ] || fail "external routines answer: $got"

step "the legacy module, declared from /usr/share/zbudf/zbUdf.sql"
create "$work/udf.fdb" > /dev/null || fail "database not created"
declare_from "$work/udf.fdb" /usr/share/zbudf/zbUdf.sql
got=$(answers "$work/udf.fdb") || true
grep -F 'module name or entrypoint could not be found' <<< "$got" > /dev/null ||
  fail "a legacy function answered before UdfAccess allowed it: $got"
bash "$work/firebird-conf.sh" "$FB_CONF" "UdfAccess = Restrict $FB_ROOT/UDF" > "$work/firebird.conf"
cat "$work/firebird.conf" > "$FB_CONF"
got=$(answers "$work/udf.fdb")
[ "$got" = "$expected" ] || fail "legacy functions answer after the UdfAccess edit: $got"
# No server runs here: everything passes but the restart, a step left to do.
rc=0
zbudf-ddl --check "$udf" > "$work/check.log" || rc=$?
[ $rc -eq 3 ] && grep -E '^\[ ok \] UdfAccess: ' "$work/check.log" > /dev/null &&
  grep -E '^\[TODO\] restart: no running server reads ' "$work/check.log" > /dev/null ||
  { cat "$work/check.log"; fail "--check after the UdfAccess edit (exit status $rc)"; }

udr_functions=$(count_functions "$work/udr.fdb" "RDB\$ENGINE_NAME = 'UDR'")
udf_functions=$(count_functions "$work/udf.fdb" "RDB\$MODULE_NAME = 'zbUdf'")
[ "$udr_functions" -gt 0 ] && [ "$udf_functions" -gt 0 ] || fail "no functions declared"
databases=$(md5sum "$work/udr.fdb" "$work/udf.fdb")

step "apt-get remove zbudf"
"${apt[@]}" remove zbudf > "$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
# The package's own paths: those it listed that the root did not have before.
left=$(comm -13 "$work/before" <(sort "$work/package-files") | while read -r path; do
  [ ! -e "$path" ] || echo "$path"
done)
[ -z "$left" ] || fail "left after apt-get remove: $left"

# With no configuration file of its own the package leaves dpkg nothing to
# purge: dpkg --purge accepts that, apt-get purge no longer finds the name.
step "dpkg --purge zbudf, then again: apt-get install, apt-get purge zbudf"
dpkg --purge zbudf > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
"${apt[@]}" install "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install"; }
"${apt[@]}" purge zbudf > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "apt-get purge"; }
status=$(dpkg-query -W -f '${db:Status-Status}' zbudf 2> /dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "zbudf is $status after purge"
files > "$work/after"
# Beside the package manager's own records and logs, the root holds exactly
# the paths it held before.
changed=$(comm -3 "$work/before" "$work/after" | sed 's/^\t//' |
  grep -vE '^/var/(lib/dpkg|lib/apt|cache/apt|cache/debconf|cache/ldconfig|log)(/|$)' || true)
[ -z "$changed" ] || fail "paths that differ from before the install: $changed"

[ "$(md5sum "$work/udr.fdb" "$work/udf.fdb")" = "$databases" ] || fail "a database changed while the package went"
[ "$(count_functions "$work/udr.fdb" "RDB\$ENGINE_NAME = 'UDR'")" = "$udr_functions" ] &&
  [ "$(count_functions "$work/udf.fdb" "RDB\$MODULE_NAME = 'zbUdf'")" = "$udf_functions" ] ||
  fail "the databases lost their declarations"
echo "   $(wc -l < "$work/package-files") paths installed, none left; $udr_functions external routines and $udf_functions legacy functions declared and still there"
