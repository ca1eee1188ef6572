#!/usr/bin/env bash
# The tests on a machine where zbUdf is installed as docs/install.md says,
# without changing this machine: in private mount, network and process
# namespaces, writable overlays cover the server's configuration, its
# installation directory (UDF and plugins), /usr/local, the server's state
# and log folders, /run, /srv and the build directory. In there the page's
# own commands build, install, switch UdfAccess on and restart the packaged
# server (as the firebird user, on the namespace's own loopback); the
# installed module and external routines answer, `zbudf-ddl --check` of the
# installed tool agrees with that server (all passed; a module file or the
# udr folder the firebird user cannot reach fails on both sides), and then
# the tests that touch Firebird's configuration or a server run and must
# pass. Leaving the namespaces ends everything started in them and drops
# every change.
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
  trap 'rm -rf "$work"' EXIT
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
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }
install_page=$source_dir/docs/install.md
conf=/etc/firebird/3.0/firebird.conf
install_dir=$(fb_config --confdir)
udf_dir=$(fb_config --udfdir)
udr_dir=$(fb_config --pluginsdir)/udr
jobs=${ZBUDF_E2E_JOBS:-4}

# The page's command for a step: the one line of its shell blocks matching
# PATTERN.
page_line() {
  local line
  line=$(grep -E "$1" "$install_page") || fail "$install_page has no line matching $1"
  [ "$(wc -l <<< "$line")" -eq 1 ] || fail "$install_page has more than one line matching $1"
  echo "$line"
}

step "private overlays"
ip link set lo up
n=0
for dir in /etc/firebird/3.0 "$install_dir" /usr/local /var/lib/firebird /var/log/firebird /run /srv "$build_dir"; do
  [ -d "$dir" ] || continue
  n=$((n + 1))
  mkdir -p "$work/overlay/$n/up" "$work/overlay/$n/work"
  mount -t overlay overlay -o "lowerdir=$dir,upperdir=$work/overlay/$n/up,workdir=$work/overlay/$n/work" "$dir"
done
stop_service() { service firebird3.0 stop > /dev/null 2>&1 || true; }
trap stop_service EXIT
[ -z "$(pidof fbguard firebird || true)" ] || fail "a server runs in the new process namespace"

step "build and install by the page"
configure=$(page_line '^cmake -S \. -B build .*-DZBUDF_TESTS=OFF -DZBUDF_BENCH=OFF$')
read -ra configure_args <<< "${configure#cmake -S . -B build }"
cmake -S "$source_dir" -B "$work/build" "${configure_args[@]}" > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure"; }
cmake --build "$work/build" -j "$jobs" > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "build"; }
page_line '^cmake --install build$' > /dev/null
cmake --install "$work/build" > /dev/null
for f in "$udf_dir/zbUdf.so" "$udr_dir/libzbUdr.so" /usr/local/bin/zbudf-ddl /usr/local/share/doc/zbUdf/zbUdf.sql; do
  [ -f "$f" ] || fail "not installed: $f"
done

step "UdfAccess and restart by the page"
edit=$(page_line "^sed -i 's\\|\\^UdfAccess = None\\\$\\|[^']+' $conf$")
put_back=$(page_line "^sed -i 's\\|\\^UdfAccess = Restrict [^']+\\|UdfAccess = None\\|' $conf$")
packaged_md5=$(md5sum < "$conf")
bash -c "$edit"
[ "$(grep -cE '^[[:space:]]*UdfAccess' "$conf")" -eq 1 ] || fail "not one UdfAccess line after the edit"
restart=$(page_line '^service firebird3.0 restart')
restart=${restart%%#*}
start_server() {
  bash -c "$restart" > "$work/service.log" 2>&1 || { cat "$work/service.log"; fail "$restart"; }
  # fbguard starts the server, which then opens its port.
  local i
  for ((i = 0; i < 150; i++)); do
    server_pid=$(pidof firebird || true)
    if [ -n "$server_pid" ] && ss -Htln 'sport = :3050' | grep -q .; then return 0; fi
    sleep 0.2
  done
  fail "the service did not start a server listening on 3050"
}
start_server
[ "$(stat -c %U "/proc/$server_pid")" = firebird ] || fail "the server does not run as firebird"

step "declare and call over TCP"
page_line '^set -a; \. /etc/firebird/3.0/SYSDBA.password; set \+a$' > /dev/null
set -a
# shellcheck disable=SC1091
. /etc/firebird/3.0/SYSDBA.password
set +a
install -d -o firebird -g firebird -m 0770 /srv/db
call() {  # database, SQL: the answers, blanks squeezed
  isql-fb -q "127.0.0.1:$1" <<< "$2" 2>&1 | tr -s ' \n' ' '
}
for db in x udr; do
  echo "CREATE DATABASE '127.0.0.1:/srv/db/$db.fdb';" | isql-fb -q || fail "CREATE DATABASE $db"
done
isql-fb -q -i /usr/local/share/doc/zbUdf/zbUdf.sql 127.0.0.1:/srv/db/x.fdb
isql-fb -q -i /usr/local/share/doc/zbUdf/zbUdr.sql 127.0.0.1:/srv/db/udr.fdb
legacy="SET LIST ON; SELECT BIT_AND(12, 10) AS B FROM RDB\$DATABASE;"
routine="SET LIST ON; SELECT DATE_TO_STR(40252.75) AS D FROM RDB\$DATABASE;"
[[ $(call /srv/db/x.fdb "$legacy") == *"B 8"* ]] || fail "legacy call: $(call /srv/db/x.fdb "$legacy")"
[[ $(call /srv/db/udr.fdb "$routine") == *"D 15.03.2010"* ]] || fail "UDR call: $(call /srv/db/udr.fdb "$routine")"

step "--check of the installed tool agrees with the server"
ddl=/usr/local/bin/zbudf-ddl
check() {  # expected exit status, options
  local status=$1 rc=0
  shift
  "$ddl" --check "$@" > "$work/check.log" 2>&1 || rc=$?
  [ $rc -eq "$status" ] || { cat "$work/check.log"; fail "--check $*: exit status $rc, expected $status"; }
}
check 0 "$udf_dir/zbUdf.so"
grep -qxF 'All checks passed.' "$work/check.log" || { cat "$work/check.log"; fail "--check: not all passed"; }
grep -qE "^\[ ok \] UdfAccess: .* as user firebird \(the running server, pid $server_pid\)$" "$work/check.log" ||
  { cat "$work/check.log"; fail "--check did not judge as the running server's user"; }
check 0 --udr
refused='module name or entrypoint could not be found'
# A module file the firebird user cannot read: refused by the server (which
# opens the module anew for each attachment) and by --check alike.
chmod 600 "$udf_dir/zbUdf.so"
[[ $(call /srv/db/x.fdb "$legacy") == *"$refused"* ]] || fail "server called a module it cannot read"
check 1 "$udf_dir/zbUdf.so"
grep -qE "^\[FAIL\] UdfAccess: .*$udf_dir/zbUdf.so \(mode 0600, owner root:root\) cannot be read by user firebird" \
  "$work/check.log" || { cat "$work/check.log"; fail "--check: unreadable module not explained"; }
chmod 644 "$udf_dir/zbUdf.so"
[[ $(call /srv/db/x.fdb "$legacy") == *"B 8"* ]] || fail "legacy call after chmod 644"
# A udr folder the firebird user cannot search, as an install under umask
# 077 makes it: the external routines fail after a restart, --check --udr too.
chmod 700 "$udr_dir"
start_server
[[ $(call /srv/db/udr.fdb "$routine") != *"D 15.03.2010"* ]] || fail "server called a routine it cannot reach"
check 1 --udr
grep -qE "^\[FAIL\] UDR module: .*, but $udr_dir \(mode 0700, owner root:root\) cannot be searched by user firebird" \
  "$work/check.log" || { cat "$work/check.log"; fail "--check --udr: unsearchable folder not explained"; }
chmod 755 "$udr_dir"
start_server
[[ $(call /srv/db/udr.fdb "$routine") == *"D 15.03.2010"* ]] || fail "UDR call after chmod 755"
check 0 --udr

step "the tests, on the installed machine"
unset ISC_USER ISC_PASSWORD
tests='^(module_exports|ddl_.*|engine_.*|ddl_verify|demo|fb_server|e2e_install|udr_.*|load_server)$'
(cd "$build_dir" && ctest -R "$tests" -j "$jobs" --output-on-failure --timeout 900) > "$work/ctest.log" 2>&1 ||
  { cat "$work/ctest.log"; fail "tests failed on the installed machine"; }
grep -E '^ *[0-9]+/[0-9]+ Test +#|tests passed' "$work/ctest.log"
ran=$(grep -E 'tests passed' "$work/ctest.log" | tail -n 1)
grep -qE 'e2e_install .*Passed' "$work/ctest.log" || fail "e2e_install did not run: $ran"
grep -qE 'ddl_check .*Passed' "$work/ctest.log" || fail "ddl_check did not run: $ran"

step "remove by the page"
page_line '^cmake --build build --target uninstall$' > /dev/null
cmake --build "$work/build" --target uninstall > "$work/uninstall.log" || { cat "$work/uninstall.log"; fail "uninstall"; }
rmdir_line=$(page_line "^rmdir $udr_dir ")
bash -c "${rmdir_line%%#*}" || fail "$rmdir_line"
bash -c "$put_back"
[ "$(md5sum < "$conf")" = "$packaged_md5" ] || fail "firebird.conf differs from the packaged one after the page's put-back"
left=$(find "$udf_dir" "$(dirname "$udr_dir")" /usr/local -name '*zbU*' -o -name zbudf-ddl -o -name zbudf.h)
[ -z "$left" ] || fail "left behind after the uninstall: $left"
stop_service
[ -z "$(pidof fbguard firebird || true)" ] || fail "the service did not stop"
echo "e2e installed: ok"
