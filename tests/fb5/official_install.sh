#!/usr/bin/env bash
# Firebird 5 as most new servers have it: the official installer tarball
# (make dist of scripts/firebird-build.sh) installed into /opt/firebird by
# its own install.sh, in an overlay of the Debian 12 root of
# tests/support/debian-root.sh from which Debian's Firebird 3 is purged first.
# There, with the commands of docs/install.md's Firebird 5 section: both
# modules installed into /opt/firebird/UDF and /opt/firebird/plugins/udr,
# zbudf-ddl --check judging the server as Firebird 5 (no UdfAccess line:
# None; after the page's edit and restart: all passed), the functions
# declared and called over TCP, a database switched to the external
# routines and both drop scripts run, then the modules removed, UdfAccess
# put back and Firebird uninstalled by its own FirebirdUninstall.sh: every
# file of the root as it was before the install, but for what the page says
# the uninstaller leaves.
#
# install.sh starts the server on port 3050 of all addresses: everything
# runs in private network and process namespaces, where the server is
# reachable on the namespace's own loopback only and ends with them; the
# test's own restart binds 127.0.0.1 (RemoteBindAddress) and the test stops
# the server by its process id.
#
#   tests/fb5/official_install.sh SOURCE_DIR BUILD_DIR
#
# Exits 77 (skipped) without root, unshare, the Debian 12 root or the
# Firebird 5 source tarball.
set -euo pipefail
if [ "${1:-}" != --inside ]; then
  source_dir=$(cd "${1:?usage: official_install.sh SOURCE_DIR BUILD_DIR}" && pwd)
  build_dir=$(cd "${2:?usage: official_install.sh SOURCE_DIR BUILD_DIR}" && pwd)
  skip() { echo "skipped: $*"; exit 77; }
  [ "$(id -u)" -eq 0 ] || skip "needs root (chroot, namespaces)"
  command -v unshare > /dev/null || skip "no unshare"
  unshare --net --pid --fork true 2> /dev/null || skip "unshare of network and process namespaces refused"
  rc=0
  dist=$(bash "$source_dir/scripts/firebird-build.sh" dist) || rc=$?
  [ $rc -ne 77 ] || skip "no Firebird 5 source tarball"
  [ $rc -eq 0 ] || exit $rc
  bash "$source_dir/tests/support/debian-root.sh" 12 ensure > /dev/null || rc=$?
  [ $rc -ne 77 ] || skip "no Debian 12 root here"
  [ $rc -eq 0 ] || exit $rc
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  chmod 755 "$work"
  mkdir -p "$work/files"
  cp "$dist" "$work/files/"
  cp "$build_dir/zbUdf.so" "$build_dir/libzbUdr.so" "$build_dir/zbudf-ddl" "$build_dir"/zbUd*.sql \
    "$source_dir/docs/install.md" "$work/files/"
  cp "$0" "$work/official_install.sh"
  "$build_dir/tests/signatures/zbudf_catalogue_table" counts > "$work/files/counts"
  # The namespace's loopback up, then the root.
  unshare --net --pid --fork bash -c 'ip link set lo up && exec "$@"' up \
    bash "$source_dir/tests/support/debian-root.sh" 12 exec --bind "$work" -- \
    bash "$work/official_install.sh" --inside "$work" || rc=$?
  exit $rc
fi

# Inside the root, in the namespaces.
work=$2
files=$work/files
read -r entries _ _ < "$files/counts"
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $*"; }
page=$files/install.md
fb=/opt/firebird
conf=$fb/firebird.conf
# The process namespace's own processes.
mount -t proc proc /proc

# The page's command for a step: the one line (or identical lines) of the
# Firebird 5 section matching PATTERN.
page_line() {
  local line
  line=$(sed -n '/^## Firebird 5 from its official installer/,/^## /p' "$page" | grep -E "$1" | sort -u) ||
    fail "the Firebird 5 section of install.md has no line matching $1"
  [ "$(wc -l <<< "$line")" -eq 1 ] || fail "the Firebird 5 section has more than one line matching $1"
  echo "$line"
}

# Every file of the root but the kernel's and the test's, with its type,
# mode, owner and contents.
snapshot() {
  local skip=(\( -path /proc -o -path /tmp -o -path "$work" \) -prune -o)
  {
    find / -xdev "${skip[@]}" -printf '%p %y %m %u %g\n'
    find / -xdev "${skip[@]}" -type f -print0 | xargs -0 md5sum | sed -E 's|^([0-9a-f]+)  (.*)$|\2 md5 \1|'
  } | sort
}

# The server of /opt/firebird: its pid once something listens on port 3050
# (0BEA, state 0A in /proc/net/tcp; the root has no ss).
server_pid=''
listening() { awk '$2 ~ /:0BEA$/ && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp; }
wait_server() {
  local i
  for ((i = 0; i < 150; i++)); do
    server_pid=$(pidof firebird || true)
    if [ -n "$server_pid" ] && listening; then return 0; fi
    sleep 0.2
  done
  fail "no server listening on 3050"
}
stop_server() {
  local pid
  for pid in $(pidof fbguard firebird || true); do kill -TERM "$pid" 2> /dev/null || true; done
  for _ in $(seq 100); do [ -z "$(pidof fbguard firebird || true)" ] && return 0; sleep 0.1; done
  fail "the server did not stop"
}
trap stop_server EXIT

step "a root without Debian's Firebird"
dpkg --purge firebird3.0-server-core firebird3.0-utils libib-util libfbclient2 firebird3.0-common \
  firebird3.0-common-doc > "$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "purge"; }
ldconfig
snapshot > "$work/before"

step "install.sh of the official tarball"
mkdir -p "$work/installer"
tar -xzf "$files"/Firebird-*.tar.gz -C "$work/installer"
(cd "$work"/installer/Firebird-*/ && ./install.sh -silent) > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install.sh"; }
[ -x $fb/bin/isql ] && [ -f $fb/SYSDBA.password ] || fail "no /opt/firebird with its SYSDBA.password"
# Its own server, started by install.sh, is ended here; the test's restarts
# bind the loopback address only.
stop_server
echo 'RemoteBindAddress = 127.0.0.1' >> $conf
# shellcheck disable=SC1091
set -a; . $fb/SYSDBA.password; set +a
export ISC_USER ISC_PASSWORD
isql=$fb/bin/isql

step "the modules installed as the page says"
for pattern in '^install -D -m 644 zbUdf\.so /opt/firebird/UDF/zbUdf\.so$' \
  '^install -m 644 libzbUdr\.so /opt/firebird/plugins/udr/libzbUdr\.so$'; do
  (cd "$files" && bash -c "$(page_line "$pattern")") || fail "$pattern"
done
cp "$files/zbudf-ddl" /usr/local/bin/zbudf-ddl
install -d /usr/local/share/zbudf
cp "$files"/zbUd*.sql /usr/local/share/zbudf/
check() {  # expected status, patterns...
  local status=$1 rc=0 pattern
  shift
  /usr/local/bin/zbudf-ddl --check $fb/UDF/zbUdf.so --conf $conf > "$work/check.log" 2>&1 || rc=$?
  [ $rc -eq "$status" ] || { cat "$work/check.log"; fail "--check: exit status $rc, expected $status"; }
  for pattern in "$@"; do
    grep -qE -- "$pattern" "$work/check.log" || { cat "$work/check.log"; fail "--check: no '$pattern'"; }
  done
}
/etc/init.d/firebird start > "$work/service.log" 2>&1 || { cat "$work/service.log"; fail "start"; }
wait_server
check 1 "^\[FAIL\] UdfAccess: $conf: no UdfAccess line, so None" "systemctl restart firebird under systemd" \
  '^Firebird 5, as /opt/firebird \(official layout\) tells'

step "UdfAccess and the restart the page gives"
bash -c "$(page_line "^sed -i 's\\|\\^#UdfAccess = None\\\$\\|UdfAccess = Restrict /opt/firebird/UDF\\|' $conf$")"
[ "$(grep -cE '^[[:space:]]*UdfAccess' $conf)" -eq 1 ] || fail "not one UdfAccess line after the edit"
restart=$(page_line '^/etc/init.d/firebird restart')
bash -c "${restart%%#*}" > "$work/service.log" 2>&1 || { cat "$work/service.log"; fail "$restart"; }
wait_server
[ "$(stat -c %U "/proc/$server_pid")" = firebird ] || fail "the server does not run as firebird"
check 0 '^\[ ok \] UdfAccess: .*allows /opt/firebird/UDF' \
  '^\[ ok \] UDR module: /opt/firebird/plugins/udr/libzbUdr.so lies in the UDR path' \
  '^\[ ok \] restart: the server' '^All checks passed\.$'

step "declared, called, switched, dropped"
install -d -o firebird -g firebird -m 0770 /srv/db
call() { "$isql" -q "127.0.0.1:$1" <<< "$2" 2>&1 | tr -s ' \n' ' '; }
legacy="SET LIST ON; SELECT BIT_AND(12, 10) AS B, S_UPPER('abc') AS U FROM RDB\$DATABASE;"
routine="SET LIST ON; SELECT DATE_TO_STR(40252.75) AS D, S_UPPER('abc') AS U FROM RDB\$DATABASE;"
for db in x y; do echo "CREATE DATABASE '127.0.0.1:/srv/db/$db.fdb';" | "$isql" -q || fail "create $db"; done
"$isql" -q -i /usr/local/share/zbudf/zbUdf.sql 127.0.0.1:/srv/db/x.fdb || fail "zbUdf.sql"
"$isql" -q -i /usr/local/share/zbudf/zbUdr.sql 127.0.0.1:/srv/db/y.fdb || fail "zbUdr.sql"
[[ $(call /srv/db/x.fdb "$legacy") == *"B 8 U ABC"* ]] || fail "legacy call: $(call /srv/db/x.fdb "$legacy")"
[[ $(call /srv/db/y.fdb "$routine") == *"D 15.03.2010 U ABC"* ]] || fail "UDR call: $(call /srv/db/y.fdb "$routine")"
"$isql" -q -i /usr/local/share/zbudf/zbUdr-switch.sql 127.0.0.1:/srv/db/x.fdb > "$work/switch.log" 2>&1 ||
  { cat "$work/switch.log"; fail "switch"; }
grep -q 'BIT_AND.*switched' "$work/switch.log" || { cat "$work/switch.log"; fail "BIT_AND not switched"; }
[[ $(call /srv/db/x.fdb "$legacy") == *"B 8 U ABC"* ]] || fail "call after the switch: $(call /srv/db/x.fdb "$legacy")"
kinds="SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE RDB\$ENGINE_NAME = 'UDR';"
[[ $(call /srv/db/x.fdb "$kinds") == *"N $entries"* ]] || fail "not $entries external routines after the switch"
for db in x y; do
  "$isql" -q -i /usr/local/share/zbudf/zbUdr-drop.sql "127.0.0.1:/srv/db/$db.fdb" > "$work/drop.log" 2>&1 ||
    { cat "$work/drop.log"; fail "zbUdr-drop.sql in $db"; }
done
echo "CREATE DATABASE '127.0.0.1:/srv/db/z.fdb';" | "$isql" -q
"$isql" -q -i /usr/local/share/zbudf/zbUdf.sql 127.0.0.1:/srv/db/z.fdb
"$isql" -q -i /usr/local/share/zbudf/zbUdf-drop.sql 127.0.0.1:/srv/db/z.fdb > "$work/drop.log" 2>&1 ||
  { cat "$work/drop.log"; fail "zbUdf-drop.sql"; }
left="SET LIST ON; SELECT COUNT(*) AS N FROM RDB\$FUNCTIONS WHERE COALESCE(RDB\$SYSTEM_FLAG, 0) = 0;"
for db in x y z; do
  [[ $(call "/srv/db/$db.fdb" "$left") == *"N 0"* ]] || fail "functions left in $db"
done
rm -rf /srv/db

step "removed as the page says"
stop_server
for pattern in '^rm /opt/firebird/UDF/zbUdf\.so /opt/firebird/plugins/udr/libzbUdr\.so$' '^rmdir /opt/firebird/UDF$' \
  "^sed -i 's\\|\\^UdfAccess = Restrict /opt/firebird/UDF\\\$\\|#UdfAccess = None\\|' $conf$"; do
  bash -c "$(page_line "$pattern")" || fail "$pattern"
done
rm /usr/local/bin/zbudf-ddl
rm -r /usr/local/share/zbudf
sed -i '/^RemoteBindAddress = 127.0.0.1$/d' $conf
# The installer's own tree and configuration, as install.sh made them.
tar -xzf "$work"/installer/Firebird-*/buildroot.tar.gz -O ./opt/firebird/firebird.conf | cmp - $conf ||
  fail "firebird.conf not as installed"
for pattern in '^/opt/firebird/bin/FirebirdUninstall\.sh$' '^update-rc\.d -f firebird remove' '^userdel firebird' \
  "^sed -i '/\\^gds_db" '^ldconfig '; do
  line=$(page_line "$pattern")
  bash -c "${line%%#*}" > "$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "$line"; }
done
snapshot > "$work/after"
# The account tools keep the previous account files as FILE-; ldconfig
# keeps its own cache of what it read. install.sh writes its gds_db line
# into /etc/services, making the file in a root without netbase, which the
# page's line leaves empty there.
! grep -q gds_db /etc/services 2> /dev/null || fail "/etc/services still names gds_db"
printf '%s\n' /etc/passwd- /etc/group- /etc/shadow- /etc/gshadow- /var/cache/ldconfig/aux-cache > "$work/left"
grep -q '^/etc/services ' "$work/before" || echo /etc/services >> "$work/left"
changed=$(diff "$work/before" "$work/after" | grep '^[<>]' | cut -c3- | cut -d' ' -f1 | sort -u |
  grep -vxF -f "$work/left" || true)
[ -z "$changed" ] || { diff "$work/before" "$work/after" | head -40; fail "files not as before: $changed"; }
echo "official-install: ok"
