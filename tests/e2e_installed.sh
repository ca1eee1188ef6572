#!/usr/bin/env bash
# The tests on a machine where zbUdf is installed as docs/install.md says,
# without changing this machine: in private mount, network and process
# namespaces, writable overlays cover /etc, /usr, /var, /run, /srv and the
# build directory. In there the page's own commands build the Debian
# package, install it, switch UdfAccess on and restart the packaged server
# (as the firebird user, on the namespace's own loopback); the installed
# module and external routines answer, `zbudf-ddl --check` of the installed
# tool agrees with that server (all passed; a module file or the udr folder
# the firebird user cannot reach fails on both sides), the page's switch
# turns a database's legacy functions into the external routines, and the
# tests that touch Firebird's configuration or a server run and must pass.
# Then the page's removal leaves the packaged firebird.conf and no file
# behind, and
# the install from source goes the same way (install, UdfAccess, restart,
# calls, --check, uninstall, the empty udr folder, UdfAccess back).
# Leaving the namespaces ends everything started in them and drops every
# change.
#
#   tests/e2e_installed.sh SOURCE_DIR BUILD_DIR
#
# Exits 77 (skipped) without root, unshare, overlay mounts or Debian's
# packaged Firebird 3 service.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  source_dir=$(cd "${1:?usage: e2e_installed.sh SOURCE_DIR BUILD_DIR}" && pwd)
  build_dir=$(cd "${2:?usage: e2e_installed.sh SOURCE_DIR BUILD_DIR}" && pwd)
  skip() { echo "skipped: $*"; exit 77; }
  [ "$(id -u)" -eq 0 ] || skip "needs root (mount namespaces, the service account)"
  [ -x /etc/init.d/firebird3.0 ] && [ -d /etc/firebird/3.0 ] || skip "no packaged Firebird 3 service"
  command -v unshare > /dev/null || skip "no unshare"
  namespaces=(unshare --mount --net --pid --fork --mount-proc --propagation private)
  "${namespaces[@]}" true 2> /dev/null || skip "unshare of mount, network and process namespaces refused"
  work=$(mktemp -d)
  trap '[ ! -f "$work/made-lock-dir" ] || rmdir /tmp/firebird 2> /dev/null; rm -rf "$work"' EXIT
  chmod 755 "$work"
  mkdir -p "$work/probe/lower" "$work/probe/up" "$work/probe/work"
  "${namespaces[@]}" mount -t overlay overlay \
    -o "lowerdir=$work/probe/lower,upperdir=$work/probe/up,workdir=$work/probe/work" "$work/probe/lower" \
    2> /dev/null || skip "overlay mounts refused"
  rc=0
  "${namespaces[@]}" bash "$0" --inside "$source_dir" "$build_dir" "$work" || rc=$?
  exit $rc
fi

source_dir=$2 build_dir=$3 work=$4
read -r entries _ _ < <("$build_dir/tests/signatures/zbudf_catalogue_table" counts)
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }
install_page=$source_dir/docs/install.md
conf=/etc/firebird/3.0/firebird.conf
udf_dir=$(fb_config --udfdir)
udr_dir=$(fb_config --pluginsdir)/udr
jobs=${ZBUDF_E2E_JOBS:-4}

# The page's command for a step: the one line (or identical lines) of the
# page matching PATTERN.
page_line() {
  local line
  line=$(grep -E "$1" "$install_page" | sort -u) || fail "$install_page has no line matching $1"
  [ "$(wc -l <<< "$line")" -eq 1 ] || fail "$install_page has more than one line matching $1"
  echo "$line"
}

step "private overlays"
ip link set lo up
n=0
for dir in /etc /usr /var /run /srv "$build_dir"; do
  n=$((n + 1))
  mkdir -p "$work/overlay/$n/up" "$work/overlay/$n/work"
  mount -t overlay overlay -o "lowerdir=$dir,upperdir=$work/overlay/$n/up,workdir=$work/overlay/$n/work" "$dir"
done
# Firebird keeps its lock files in /tmp/firebird, which the overlays leave
# shared with the machine: a server of another process namespace on the same
# files (the machine's own, another run of this test) and this one's would
# wait on each other's locks for ever. The namespace gets a folder of its own.
install -d -o firebird -g firebird -m 0770 "$work/lock"
[ -d /tmp/firebird ] || { mkdir /tmp/firebird && touch "$work/made-lock-dir"; }
mount --bind "$work/lock" /tmp/firebird
stop_service() { service firebird3.0 stop > /dev/null 2>&1 || true; }
trap stop_service EXIT
[ -z "$(pidof fbguard firebird || true)" ] || fail "a server runs in the new process namespace"
packaged_md5=$(md5sum < "$conf")
grep -qx 'UdfAccess = None' "$conf" || fail "$conf has no 'UdfAccess = None' line"
edit=$(page_line "^sed -i 's\\|\\^UdfAccess = None\\\$\\|[^']+' $conf$")
put_back=$(page_line "^sed -i 's\\|\\^UdfAccess = Restrict [^']+\\|UdfAccess = None\\|' $conf$")
restart=$(page_line '^service firebird3.0 restart')
restart=${restart%%#*}
page_line '^set -a; \. /etc/firebird/3.0/SYSDBA.password; set \+a$' > /dev/null
configure=$(page_line '^cmake -S \. -B build .*-DZBUDF_TESTS=OFF -DZBUDF_BENCH=OFF$')
read -ra configure_args <<< "${configure#cmake -S . -B build }"
cmake -S "$source_dir" -B "$work/build" "${configure_args[@]}" > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }

start_server() {
  bash -c "$restart" > "$work/service.log" 2>&1 || { cat "$work/service.log"; fail "$restart"; }
  # fbguard starts the server, which then opens its port.
  local i
  for ((i = 0; i < 150; i++)); do
    server_pid=$(pidof firebird || true)
    if [ -n "$server_pid" ] && ss -Htln 'sport = :3050' | grep -q .; then
      [ "$(stat -c %U "/proc/$server_pid")" = firebird ] || fail "the server does not run as firebird"
      return 0
    fi
    sleep 0.2
  done
  fail "the service did not start a server listening on 3050"
}
switch_on() {
  bash -c "$edit"
  [ "$(grep -cE '^[[:space:]]*UdfAccess' "$conf")" -eq 1 ] || fail "not one UdfAccess line after the edit"
  start_server
}
call() {  # database, SQL: the answers, blanks squeezed
  isql-fb -q "127.0.0.1:$1" <<< "$2" 2>&1 | tr -s ' \n' ' '
}
legacy="SET LIST ON; SELECT BIT_AND(12, 10) AS B FROM RDB\$DATABASE;"
routine="SET LIST ON; SELECT DATE_TO_STR(40252.75) AS D FROM RDB\$DATABASE;"
declare_and_call() {  # the folder of the installed scripts, a name for the two databases
  legacy_db=/srv/db/$2.fdb udr_db=/srv/db/$2-udr.fdb
  local db
  for db in "$legacy_db" "$udr_db"; do
    echo "CREATE DATABASE '127.0.0.1:$db';" | isql-fb -q || fail "CREATE DATABASE $db"
  done
  isql-fb -q -i "$1/zbUdf.sql" "127.0.0.1:$legacy_db"
  isql-fb -q -i "$1/zbUdr.sql" "127.0.0.1:$udr_db"
  [[ $(call "$legacy_db" "$legacy") == *"B 8"* ]] || fail "legacy call: $(call "$legacy_db" "$legacy")"
  [[ $(call "$udr_db" "$routine") == *"D 15.03.2010"* ]] || fail "UDR call: $(call "$udr_db" "$routine")"
}
check() {  # expected exit status, options
  local status=$1 rc=0
  shift
  "$ddl" --check "$@" > "$work/check.log" 2>&1 || rc=$?
  [ $rc -eq "$status" ] || { cat "$work/check.log"; fail "$ddl --check $*: exit status $rc, expected $status"; }
}
all_passed() {
  check 0 "$udf_dir/zbUdf.so"
  grep -qxF 'All checks passed.' "$work/check.log" || { cat "$work/check.log"; fail "--check: not all passed"; }
  grep -qE "^\[ ok \] UdfAccess: .* as user firebird \(the running server, pid $server_pid\)$" "$work/check.log" ||
    { cat "$work/check.log"; fail "--check did not judge as the running server's user"; }
  check 0 --udr
}
removed() {  # what the removal must have left: the packaged firebird.conf, no file of zbUdf
  bash -c "$put_back"
  [ "$(md5sum < "$conf")" = "$packaged_md5" ] || fail "firebird.conf differs from the packaged one after the put-back"
  [ ! -e "$udr_dir" ] || fail "$udr_dir left behind"
  local left
  left=$(find "$udf_dir" "$(dirname "$udr_dir")" /usr/bin /usr/share /usr/local \
    \( -name '*zbU*' -o -name 'zbudf*' \) -print)
  [ -z "$left" ] || fail "left behind: $left"
}

step "the Debian package, by the page"
page_line '^cmake --build build --target package$' > /dev/null
cmake --build "$work/build" -j "$jobs" --target package > "$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log"; fail "package build"; }
page_line '^apt-get install -y firebird3\.0-server \./build/zbudf_\*\.deb$' > /dev/null
apt-get install -y "$work"/build/zbudf_*.deb < /dev/null > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
ddl=/usr/bin/zbudf-ddl
for f in "$udf_dir/zbUdf.so" "$udr_dir/libzbUdr.so" "$ddl" /usr/share/zbudf/zbUdf.sql; do
  [ -f "$f" ] || fail "not installed: $f"
done
switch_on
set -a
# shellcheck disable=SC1091
. /etc/firebird/3.0/SYSDBA.password
set +a
install -d -o firebird -g firebird -m 0770 /srv/db
declare_and_call /usr/share/zbudf package

step "--check of the installed tool agrees with the server"
all_passed
# Seen from another mount namespace the server reads other files than the
# check does: it is not taken for the one that reads this firebird.conf.
rc=0
unshare --mount "$ddl" --check --udr > "$work/check.log" 2>&1 || rc=$?
[ $rc -eq 3 ] && grep -qE '^\[TODO\] restart: no running server reads ' "$work/check.log" ||
  { cat "$work/check.log"; fail "--check took a server of another mount namespace (exit status $rc)"; }
refused='module name or entrypoint could not be found'
# A module file the firebird user cannot read: refused by the server (which
# opens the module anew for each attachment) and by --check alike.
chmod 600 "$udf_dir/zbUdf.so"
[[ $(call "$legacy_db" "$legacy") == *"$refused"* ]] || fail "server called a module it cannot read"
check 1 "$udf_dir/zbUdf.so"
grep -qE "^\[FAIL\] UdfAccess: .*$udf_dir/zbUdf.so \(mode 0600, owner root:root\) cannot be read by user firebird" \
  "$work/check.log" || { cat "$work/check.log"; fail "--check: unreadable module not explained"; }
chmod 644 "$udf_dir/zbUdf.so"
[[ $(call "$legacy_db" "$legacy") == *"B 8"* ]] || fail "legacy call after chmod 644"
# A udr folder the firebird user cannot search, as an install under umask
# 077 makes it: the external routines fail after a restart, --check --udr too.
mode=$(stat -c %a "$udr_dir")
chmod 700 "$udr_dir"
start_server
[[ $(call "$udr_db" "$routine") != *"D 15.03.2010"* ]] || fail "server called a routine it cannot reach"
check 1 --udr
grep -qE "^\[FAIL\] UDR module: .*, but $udr_dir \(mode 0700, owner root:root\) cannot be searched by user firebird" \
  "$work/check.log" || { cat "$work/check.log"; fail "--check --udr: unsearchable folder not explained"; }
chmod "$mode" "$udr_dir"
start_server
[[ $(call "$udr_db" "$routine") == *"D 15.03.2010"* ]] || fail "UDR call after chmod $mode"
all_passed

step "the switch to the external routines, by the page"
switch=$(page_line '^isql-fb -q -i /usr/share/zbudf/zbUdr-switch\.sql localhost:/srv/db/x\.fdb$')
switched_db=/srv/db/switched.fdb
echo "CREATE DATABASE '127.0.0.1:$switched_db';" | isql-fb -q || fail "CREATE DATABASE $switched_db"
isql-fb -q -i /usr/share/zbudf/zbUdf.sql "127.0.0.1:$switched_db"
null_day="SET LIST ON; SELECT COALESCE(CAST(DAY_(NULL) AS VARCHAR(9)), 'null') AS N FROM RDB\$DATABASE;"
[[ $(call "$switched_db" "$null_day") == *"N 30"* ]] || fail "legacy DAY_(NULL): $(call "$switched_db" "$null_day")"
bash -c "${switch/"/srv/db/x.fdb"/"$switched_db"}" > "$work/switch.log" 2>&1 || { cat "$work/switch.log"; fail "$switch"; }
[ "$(grep -c ': switched to the external routine zbUdr!' "$work/switch.log")" -eq "$entries" ] &&
  ! grep -q 'NOT switched\|Statement failed' "$work/switch.log" || { cat "$work/switch.log"; fail "$switch: not all $entries switched"; }
# The external routines answer, NULL giving NULL.
[[ $(call "$switched_db" "$legacy") == *"B 8"* ]] || fail "switched call: $(call "$switched_db" "$legacy")"
[[ $(call "$switched_db" "$null_day") == *"N null"* ]] || fail "switched DAY_(NULL): $(call "$switched_db" "$null_day")"

step "the tests, on the installed machine"
(
  unset ISC_USER ISC_PASSWORD
  tests='^(module_exports|ddl_.*|engine_.*|demo|fb_server|e2e_install|udr_.*|load_server)$'
  cd "$build_dir" && ctest -R "$tests" -j "$jobs" --output-on-failure --timeout 900
) > "$work/ctest.log" 2>&1 || { cat "$work/ctest.log"; fail "tests failed on the installed machine"; }
grep -E '^ *[0-9]+/[0-9]+ Test +#|tests passed' "$work/ctest.log"
for t in ddl_check e2e_install engine_module; do
  grep -qE " $t \.+ +Passed" "$work/ctest.log" || fail "$t did not run"
done

step "remove the package by the page"
isql-fb -q -i /usr/share/zbudf/zbUdf-drop.sql "127.0.0.1:$legacy_db" || fail "zbUdf-drop.sql"
isql-fb -q -i /usr/share/zbudf/zbUdr-drop.sql "127.0.0.1:$udr_db" || fail "zbUdr-drop.sql"
# A switched database holds external routines: zbUdr-drop.sql drops them.
isql-fb -q -i /usr/share/zbudf/zbUdr-drop.sql "127.0.0.1:$switched_db" > "$work/drop.log" ||
  { cat "$work/drop.log"; fail "zbUdr-drop.sql on the switched database"; }
left=$(call "$switched_db" "SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$SYSTEM_FLAG = 0;")
[[ $left == *"N 0"* ]] || fail "functions left in the switched database: $left"
page_line '^apt-get purge -y zbudf$' > /dev/null
apt-get purge -y zbudf < /dev/null > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
removed

step "the install from source, by the page"
page_line '^cmake --build build$' > /dev/null
cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "build"; }
page_line '^cmake --install build$' > /dev/null
cmake --install "$work/build" > /dev/null
ddl=/usr/local/bin/zbudf-ddl
switch_on
declare_and_call /usr/local/share/zbudf source
all_passed
page_line '^cmake --build build --target uninstall' > /dev/null
cmake --build "$work/build" --target uninstall > "$work/uninstall.log" || { cat "$work/uninstall.log"; fail "uninstall"; }
rmdir_line=$(page_line "^rmdir $udr_dir ")
bash -c "${rmdir_line%%#*}" || fail "$rmdir_line"
removed

stop_service
[ -z "$(pidof fbguard firebird || true)" ] || fail "the service did not stop"
echo "e2e installed: ok"
