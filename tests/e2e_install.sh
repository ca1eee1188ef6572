#!/usr/bin/env bash
# The installation path of docs/install.md, end to end, on a real
# SuperServer: configure and build as that page says (tests and benchmarks
# off, with GoogleTest, Google Benchmark and Python 3 made unfindable and
# isql-fb off the PATH), install into a staging root (DESTDIR), start a
# private server on a copy of Debian's firebird.conf and show what it
# answers before the edit, make the page's UdfAccess edit on the file that
# server read, see the call still refused until the restart, restart,
# create a database over TCP, run the installed zbUdf.sql, call a sample of
# functions over TCP, diagnose with the installed tool's --check at each
# step (before the edit, after it without a restart, after the restart),
# verify the declarations with its --verify, drop the functions, uninstall
# and find no file left. The server is stopped by its pid on
# every exit.
#
#   tests/e2e_install.sh SOURCE_DIR CATALOGUE_TABLE
# (CATALOGUE_TABLE: tests/signatures' program, which counts the entries)
set -euo pipefail
source_dir=$(cd "${1:?usage: e2e_install.sh SOURCE_DIR CATALOGUE_TABLE}" && pwd)
read -r entries _ _ < <("${2:?usage: e2e_install.sh SOURCE_DIR CATALOGUE_TABLE}" counts)
jobs=${ZBUDF_E2E_JOBS:-4}
work=$(mktemp -d)
# The service account that --check judges access as once the server stops
# must reach the staged files.
chmod 755 "$work"
server=$work/server
stop_server() { bash "$source_dir/tests/support/fb-server.sh" stop "$server"; }
trap 'stop_server || true; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }

isql=$(command -v isql-fb) || fail "isql-fb not found"
# The commands come from the manual's installation page; the README's front
# door shows the same lines, which must not drift from them.
install_page=$source_dir/docs/install.md
same_in_readme() {
  grep -qxF -- "$1" "$source_dir/README.md" || fail "README.md does not show '$1' as $install_page does"
}
udf_dir=$(fb_config --udfdir)

step "configure and build without GoogleTest, Google Benchmark, Python 3, isql-fb"
# The page's command, run on a PATH without isql-fb or python.
mkdir -p "$work/bin"
for f in /usr/bin/* /usr/local/bin/*; do
  case $(basename "$f") in isql-fb | python* | pydoc* | pip*) continue ;; esac
  [ -e "$work/bin/$(basename "$f")" ] || ln -s "$f" "$work/bin/$(basename "$f")"
done
bare_path=$work/bin:/usr/sbin:/sbin
unfindable=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python=ON)
[ -z "$(PATH=$bare_path command -v isql-fb python3 || true)" ] || fail "isql-fb or python3 still on the PATH"
# The same packages made unfindable do stop a build with tests on.
if PATH=$bare_path cmake -S "$source_dir" -B "$work/build-tests" "${unfindable[@]}" \
  > "$work/tests-on.log" 2>&1; then
  fail "a build with tests configured without GoogleTest"
fi
install_configure=$(grep -E '^cmake -S \. -B build .*-DZBUDF_TESTS=OFF -DZBUDF_BENCH=OFF$' \
  "$install_page") || fail "$install_page gives no install-only configure command"
same_in_readme "$install_configure"
read -ra configure_args <<< "${install_configure#cmake -S . -B build }"
PATH=$bare_path cmake -S "$source_dir" -B "$work/build" "${configure_args[@]}" "${unfindable[@]}" \
  > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "install-only configure"; }
PATH=$bare_path cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log"; fail "install-only build"; }

step "install into a staging root"
stage=$work/stage
DESTDIR=$stage cmake --install "$work/build" > /dev/null
prefix=$stage/usr/local
udr_dir=$(sed -n 's/^ZBUDF_UDR_DIR:PATH=//p' "$work/build/CMakeCache.txt")
[ -n "$udr_dir" ] || fail "no ZBUDF_UDR_DIR in the build's cache"
sql_dir=$prefix/share/zbudf
for f in "$stage$udf_dir/zbUdf.so" "$stage$udr_dir/libzbUdr.so" "$prefix/bin/zbudf-ddl" \
  "$prefix/include/zbudf.h" "$prefix/share/doc/zbudf/README.md" "$prefix/share/doc/zbudf/docs/install.md" \
  "$prefix/share/man/man1/zbudf-ddl.1.gz" "$sql_dir/zbUdf.sql" "$sql_dir/zbUdf-drop.sql" \
  "$sql_dir/zbUdf-win1251.sql" "$sql_dir/zbUdr.sql" "$sql_dir/zbUdr-drop.sql" "$sql_dir/zbUdr-win1251.sql" \
  "$sql_dir/zbUdr-utf8.sql" "$sql_dir/zbUdr-switch.sql" "$sql_dir/zbUdf-switch.sql"; do
  [ -f "$f" ] || fail "not installed: ${f#"$stage"}"
done
ddl=$prefix/bin/zbudf-ddl
module=$stage$udf_dir/zbUdf.so
udr_module=$stage$udr_dir/libzbUdr.so

# Debian's firebird.conf as the package ships it, never the machine's own
# (which an installation following the page has edited), edited below as
# the page says. The fixture must be the installed package's conffile.
conf=$work/firebird.conf
fixture=$source_dir/tests/fixtures/debian12-firebird.conf
shipped=$(dpkg-query -W -f='${Conffiles}\n' firebird3.0-common 2> /dev/null |
  awk '$1 == "/etc/firebird/3.0/firebird.conf" { print $2 }') || true
[ -z "$shipped" ] || [ "$(md5sum < "$fixture" | cut -d' ' -f1)" = "$shipped" ] ||
  fail "$fixture is not the firebird.conf of the installed firebird3.0-common: copy it from that package"
cp "$fixture" "$conf"
grep -qx 'UdfAccess = None' "$conf" || fail "Debian's firebird.conf has no 'UdfAccess = None' line"
db=$work/db/x.fdb
mkdir -p "$work/db"

# SQL over TCP as SYSDBA, the password from the server's file.
sql() {
  ISC_USER=SYSDBA ISC_PASSWORD=$(cat "$server/sysdba.password") "$isql" -q "$@" 2>&1
}

step "server on the packaged UdfAccess = None"
ZBUDF_FB_BASE_CONF=$conf bash "$source_dir/tests/support/fb-server.sh" start "$server" "$stage$udf_dir" "$stage$udr_dir"
live=$server/root/firebird.conf  # the file this server read, as /etc/firebird/3.0/firebird.conf
url=127.0.0.1/$(cat "$server/port"):$db
echo "CREATE DATABASE '$url';" | sql > /dev/null || fail "database not created over TCP"
sql -i "$sql_dir/zbUdf.sql" "$url" > "$work/declare.log" || true
[ ! -s "$work/declare.log" ] || { cat "$work/declare.log"; fail "zbUdf.sql gave output"; }
refused() {
  out=$(sql "$url" <<< 'SELECT BIT_AND(12, 10) FROM RDB$DATABASE;') || true
  grep -q 'module name or entrypoint could not be found' <<< "$out" || fail "$1: unexpected answer: $out"
}
refused "UdfAccess = None"
check() {  # expected exit status, then patterns the output must hold
  local status=$1 rc=0 pattern
  shift
  "$ddl" --check "$module" --conf "$live" --udr-module "$udr_module" > "$work/check.log" || rc=$?
  [ $rc -eq "$status" ] || { cat "$work/check.log"; fail "--check exit status $rc, expected $status"; }
  for pattern in "$@"; do
    grep -qE "$pattern" "$work/check.log" || { cat "$work/check.log"; fail "--check: no '$pattern'"; }
  done
}
check 1 '^\[FAIL\] UdfAccess: .*UdfAccess = None' "fix: .*UdfAccess = Restrict $stage$udf_dir\$"
# The external routines alone need no UdfAccess: they pass on this server.
rc=0
"$ddl" --check --udr --conf "$live" --udr-module "$udr_module" > "$work/check.log" || rc=$?
[ $rc -eq 0 ] || { cat "$work/check.log"; fail "--check --udr exit status $rc on UdfAccess = None"; }
grep -qE "^\[ ok \] UDR module: .* lies in the UDR path $stage$udr_dir, readable as user root \(the running server, pid $(cat "$server/pid")\)\$" \
  "$work/check.log" || { cat "$work/check.log"; fail "--check --udr: no UDR line judged as the running server's user"; }

step "the UdfAccess edit of the installation page on the running server's file"
edit=$(grep -E "^sed -i '[^']+' /etc/firebird/3.0/firebird.conf$" "$install_page" |
  grep -F "'s|^UdfAccess = None\$|") ||
  fail "$install_page gives no sed command for firebird.conf"
same_in_readme "$edit"
expression=$(cut -d"'" -f2 <<< "$edit")
[[ $expression == *"Restrict $udf_dir|"* ]] || fail "the page's edit does not name $udf_dir"
sleep 2.5  # the edit comes clearly after the server's start
sed -i "${expression/"$udf_dir"/"$stage$udf_dir"}" "$live"
[ "$(grep -cE '^[[:space:]]*UdfAccess' "$live")" -eq 1 ] || fail "not one UdfAccess line after the edit"
refused "edited, not restarted"
check 1 '^\[ ok \] UdfAccess: ' "^\\[FAIL\\] restart: the server \\(pid $(cat "$server/pid")\\) started before"

step "restart"
cp "$live" "$conf"
stop_server
ZBUDF_FB_BASE_CONF=$conf bash "$source_dir/tests/support/fb-server.sh" start "$server" "$stage$udf_dir" "$stage$udr_dir"
url=127.0.0.1/$(cat "$server/port"):$db
check 0 '^\[ ok \] module: ' "^\\[ ok \\] catalogue: $entries entries read" '^\[ ok \] UdfAccess: ' \
  "^\\[ ok \\] UDR module: .* lies in the UDR path $stage$udr_dir, readable as user root \\(the running server, pid $(cat "$server/pid")\\)\$" \
  "^\\[ ok \\] restart: the server \\(pid $(cat "$server/pid")\\) started after"

step "functions over TCP"
sql "$url" > "$work/answers" << 'EOF'
SET LIST ON;
SELECT RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') AS PROTOCOL,
       BIT_AND(12, 10) AS BIT_AND_, ROUND(1.005, 2) AS ROUND_, MOD(-7, 3) AS MOD_,
       DATE_TO_STR(ENCODE_DATE(2010, 3, 15)) AS DATE_TEXT, STR_TO_DATE('15.03') AS SHORT_DATE,
       '[' || "TRIM"('  ab c  ') || ']' AS TRIMMED, SUBSTR('abcdef', 2, 3) AS SUB,
       FORMATFLOAT('0,00', 1234567.891) AS MASKED, NUM_TO_STR(1234.5) AS NUM_TEXT,
       CMPSTR('abc', 'abc  ', 2) AS SAME, IIFS(0, 'x', 'y') AS CHOSEN
FROM RDB$DATABASE;
EOF
expected=(
  "PROTOCOL TCPv4" "BIT_AND_ 8" "ROUND_ 1.010000000000000" "MOD_ -1" "DATE_TEXT 15.03.2010"
  "SHORT_DATE -15.00000000000000" "TRIMMED [ab c]" "SUB bcd" "MASKED 1 234 567.89"
  "NUM_TEXT 1234.5" "SAME 1" "CHOSEN y"
)
for e in "${expected[@]}"; do
  awk 'NF { $1 = $1; print }' "$work/answers" | grep -xF "$e" > /dev/null || { cat "$work/answers"; fail "no '$e'"; }
done
"$ddl" --verify "$module" > "$work/verify.sql"
sql -i "$work/verify.sql" "$url" > "$work/verify.out"
[ ! -s "$work/verify.out" ] || { cat "$work/verify.out"; fail "--verify lists the shipped declarations"; }

# The external routines of the installed libzbUdr.so, in a second database.
udr_url=127.0.0.1/$(cat "$server/port"):$work/db/udr.fdb
echo "CREATE DATABASE '$udr_url';" | sql > /dev/null || fail "UDR database not created"
sql -i "$sql_dir/zbUdr.sql" "$udr_url" > "$work/udr.log" || true
[ ! -s "$work/udr.log" ] || { cat "$work/udr.log"; fail "zbUdr.sql gave output"; }
out=$(sql "$udr_url" <<< "SET LIST ON; SELECT BIT_AND(12, 10) AS B, DATE_TO_STR(40252.75) AS D FROM RDB\$DATABASE;")
awk 'NF { $1 = $1; print }' <<< "$out" | grep -xF 'D 15.03.2010' > /dev/null || fail "UDR answer: $out"
sql -i "$sql_dir/zbUdr-drop.sql" "$udr_url" > /dev/null

step "drop, stop, uninstall"
sql -i "$sql_dir/zbUdf-drop.sql" "$url" > /dev/null
count=$(sql "$url" <<< "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$MODULE_NAME = 'zbUdf';")
[ "$(awk '$1 == "N" { print $2 }' <<< "$count")" = 0 ] || fail "functions left after zbUdf-drop.sql: $count"
pid=$(cat "$server/pid")
stop_server
! kill -0 "$pid" 2> /dev/null || grep -q '^[^)]*) [ZX]' "/proc/$pid/stat" || fail "server $pid still running"
# A stopped server is a step left to do, not a pass.
check 3 '^\[ ok \] UdfAccess: ' "^\\[TODO\\] restart: no running server reads $live"
! grep -qF 'All checks passed' "$work/check.log" || fail "--check: a stopped server reported as all passed"
DESTDIR=$stage cmake --build "$work/build" --target uninstall > "$work/uninstall.log"
removed=$(grep -c '^-- Removing ' "$work/uninstall.log" || true)
[ "$removed" -ge 11 ] || { cat "$work/uninstall.log"; fail "uninstall removed $removed files"; }
grep '^-- Removing ' "$work/uninstall.log" | grep -vF -- "-- Removing $stage/" &&
  fail "uninstall removed files outside the staging root"
left=$(find "$stage" ! -type d)
[ -z "$left" ] || fail "left behind after uninstall: $left"
[ ! -e "$prefix/share/zbudf" ] && [ ! -e "$prefix/share/doc/zbudf" ] ||
  fail "the scripts' or the documentation's folder left behind"
echo "e2e install: ok"
