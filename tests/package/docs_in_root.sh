#!/usr/bin/env bash
# Inside a throwaway Debian root with the release's Firebird, in a network
# namespace of its own (tests/e2e_install_debian.sh): the machine made as
# Debian's installer leaves it, then the shell blocks of one page typed one
# after the other as an administrator types them, in a root shell in the
# clone of the sources. Each block must exit with status 0, print no failed
# statement, and print the answer the page shows after it, where it shows
# one. Afterwards the server's firebird.conf must be the packaged one again
# and nothing of the package left.
#
#   docs_in_root.sh WORK BLOCKS_DIR CLONE
#
# WORK (mounted from outside) holds archives/, the packages the blocks
# install, downloaded beforehand (no network in here), and gets the logs;
# BLOCKS_DIR the blocks of tests/package/doc_blocks.py.
set -euo pipefail
work=$1 blocks=$2 clone=$3
fail() { echo "FAIL: $*"; exit 1; }
# FB_ROOT (the server's root folder) and FB_CONF (its firebird.conf).
. /.zbudf-env
firebird=${FB_ROOT##*/}

# /etc/hosts as Debian's installer writes it: localhost is also ::1, the
# address the packaged server's "RemoteBindAddress = localhost" then takes.
cat > /etc/hosts << 'HOSTS'
127.0.0.1	localhost
127.0.1.1	debian

# The following lines are desirable for IPv6 capable hosts
::1     localhost ip6-localhost ip6-loopback
ff02::1 ip6-allnodes
ff02::2 ip6-allrouters
HOSTS
echo debian > /etc/hostname
# Services start as on an installed machine, by their own init scripts
# (there is no systemd here): the root's policy forbade it while it was built.
printf '#!/bin/sh\nexit 0\n' > /usr/sbin/policy-rc.d
cp "$work"/archives/*.deb /var/cache/apt/archives/
packaged_conf=$(md5sum < "$FB_CONF")
grep -q '^RemoteBindAddress = localhost$' "$FB_CONF" || fail "$FB_CONF is not the packaged one"

# One shell for the whole page: what a block exports (SYSDBA's login) holds
# for the blocks after it.
state=$work/state.sh
: > "$state"
normalised() { sed -E 's/[[:space:]]+/ /g; s/^ //; s/ $//' "$1" | grep -v '^$' || true; }
for block in "$blocks"/*.sh; do
  name=${block%.sh}
  [ "$(cat "$name.kind")" = admin ] || continue
  where=$(cat "$name.where")
  log=$name.log
  { echo ". '$state'"; echo "cd '$clone'"; echo "set -e"; cat "$block"; echo "export -p > '$state'"; } > "$name.run"
  rc=0
  bash "$name.run" < /dev/null > "$log" 2>&1 || rc=$?
  [ $rc -eq 0 ] || { cat "$block" "$log"; fail "$where: exit status $rc"; }
  ! grep -E 'Statement failed|SQLSTATE|Unable to complete' "$log" || { cat "$block" "$log"; fail "$where: a statement failed"; }
  if [ -f "$name.expected" ] && [ "$(normalised "$log")" != "$(normalised "$name.expected")" ]; then
    cat "$block"
    diff <(normalised "$name.expected") <(normalised "$log") || true
    fail "$where: not the answer the page shows"
  fi
  echo "   ok: $where: $(grep -v '^#' "$block" | head -n 1)"
done

# The way out put the server's configuration back as Debian ships it, and
# took every file of the package with it.
[ "$(md5sum < "$FB_CONF")" = "$packaged_conf" ] || { diff /dev/null "$FB_CONF" | grep -i udfaccess; fail "$FB_CONF is not as packaged after the page's removal"; }
status=$(dpkg-query -W -f '${db:Status-Status}' zbudf 2> /dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "zbudf is $status at the end of the page"
[ ! -e /usr/share/zbudf ] && [ ! -e /usr/bin/zbudf-ddl ] || fail "files of the package left"
pidfile=/run/firebird$firebird/firebird.pid
[ -s "$pidfile" ] || fail "no server started by the init script ($pidfile)"
pid=$(cat "$pidfile")
service "firebird$firebird" stop > "$work/stop.log" 2>&1 || { cat "$work/stop.log"; fail "service firebird$firebird stop"; }
# A process of this namespace that ended and nobody reaped yet is a zombie.
alive() { [ -e "/proc/$1" ] && ! grep -q '^[^)]*) [ZX]' "/proc/$1/stat" 2> /dev/null; }
for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
! alive "$pid" || fail "the server's guardian $pid still runs after its init script stopped it"
