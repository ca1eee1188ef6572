#!/usr/bin/env bash
# A private Firebird SuperServer for tests, on 127.0.0.1 and a free port,
# that shares nothing with a system server: its own root, security database,
# SYSDBA password, lock directory and port. The system's /etc/firebird is
# only read (firebird.conf, plugins.conf and databases.conf are copied).
#
#   tests/support/fb-server.sh start STATE_DIR UDF_DIR [UDR_DIR]
#   tests/support/fb-server.sh stop STATE_DIR
#
# start builds STATE_DIR/root with tests/support/embedded-root.sh (UDFs restricted
# to UDF_DIR; with UDR_DIR the UDR engine's module path is UDR_DIR), generates
# a SYSDBA password into STATE_DIR/sysdba.password (mode 0600; never
# printed), starts the firebird binary of `fb_config --sbindir`, waits until
# it accepts a SYSDBA login, and writes STATE_DIR/port and STATE_DIR/pid. Its
# output goes to STATE_DIR/server.log.
#
# stop ends that process by its pid (TERM, then KILL after a bounded wait)
# and waits until it is gone. It is safe to call when start failed or never
# ran, so callers can put it in an EXIT trap.
#
# Clients connect to 127.0.0.1/PORT:/abs/path.fdb with ISC_USER=SYSDBA and
# ISC_PASSWORD=$(cat STATE_DIR/sysdba.password) in their environment.
#
# ZBUDF_FB_START_TIMEOUT (seconds, default 60) bounds the wait for readiness;
# ZBUDF_FB_PORT is the port tried first (taken or not; default a free one);
# ZBUDF_FB_BASE_CONF names a firebird.conf, edited as an administrator edits
# the packaged one, to use instead of it: its UdfAccess line is kept
# (embedded-root.sh --conf).
#
# The server is the packaged one (fb_config), or with ZBUDF_FB_TREE the one
# of that installation tree in the official layout (/opt/firebird, or the
# tree of scripts/firebird-build.sh): its bin/firebird, bin/isql and
# bin/fbsvcmgr with the tree's own libraries (lib/ and the built-in
# libtommath of lib/.tm/), a root built from the tree (embedded-root.sh),
# and a copy of the tree's own security database (security5.fdb) for this
# server's SYSDBA.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: fb-server.sh start STATE_DIR UDF_DIR [UDR_DIR] | stop STATE_DIR" >&2
  exit 2
}
die() { echo "fb-server.sh: $*" >&2; exit 1; }

# True while PID is a live process (a zombie counts as gone).
alive() {
  local state
  [ -r "/proc/$1/stat" ] || return 1
  state=$(sed -e 's/^.*) //' "/proc/$1/stat" 2> /dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# True when PID is a firebird server started on ROOT by this script: the pid
# file may be stale and the number reused by an unrelated process.
ours() {
  local pid=$1 root=$2
  alive "$pid" || return 1
  [ "$(readlink "/proc/$pid/exe" 2> /dev/null)" = "$server_bin" ] || return 1
  tr '\0' '\n' < "/proc/$pid/environ" 2> /dev/null | grep -xF "FIREBIRD=$root" > /dev/null
}

# Waits up to $2 tenths of a second for PID $1 to end.
wait_gone() {
  local i
  for ((i = 0; i < $2; i++)); do
    alive "$1" || return 0
    sleep 0.1
  done
  ! alive "$1"
}

# The programs and files of the Firebird that serves: server_bin, isql,
# fbsvcmgr, conf_dir (firebird.conf, databases.conf), sec_db (the name of the
# security database in the root) and sec_template (a security database to
# copy, or empty where one is built from security.sql).
firebird_paths() {
  if [ -n "${ZBUDF_FB_TREE:-}" ]; then
    local tree=$ZBUDF_FB_TREE
    server_bin=$tree/bin/firebird isql=$tree/bin/isql fbsvcmgr=$tree/bin/fbsvcmgr conf_dir=$tree
    sec_template=$(ls "$tree"/security[0-9]*.fdb 2> /dev/null | head -n 1 || true)
    [ -n "$sec_template" ] || die "no security database in $tree"
    sec_db=$(basename "$sec_template")
    export LD_LIBRARY_PATH=$tree/lib:$tree/lib/.tm${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
  else
    command -v fb_config > /dev/null || die "fb_config not found (run scripts/install-deps.sh)"
    server_bin=$(fb_config --sbindir)/firebird isql=isql-fb fbsvcmgr=fbsvcmgr
    conf_dir=$(fb_config --confdir) sec_db=security3.fdb sec_template=''
  fi
}

stop_pid() {
  local pid=$1
  kill -TERM "$pid" 2> /dev/null || true
  wait_gone "$pid" 150 && return 0
  echo "fb-server.sh: server $pid did not end within 15 s of TERM; sending KILL" >&2
  kill -KILL "$pid" 2> /dev/null || true
  wait_gone "$pid" 100 || die "server $pid still running after KILL"
}

# True when some socket listens on 127.0.0.1:PORT or on all addresses.
port_busy() {
  [ -n "$(ss -Htln "sport = :$1" 2> /dev/null)" ]
}

# True when PID itself listens on PORT.
pid_listens() {
  ss -Htlnp "sport = :$2" 2> /dev/null | grep "pid=$1," > /dev/null
}

pick_port() {
  local port i
  for ((i = 0; i < 200; i++)); do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    port_busy "$port" || { echo "$port"; return 0; }
  done
  return 1
}

# The private root (tests/support/embedded-root.sh) with what makes this server
# private: its own mode, address, port and security database.
write_root() {
  local root=$1 udf_dir=$2 udr_dir=$3 port=$4 conf=()
  if [ -n "${ZBUDF_FB_BASE_CONF:-}" ]; then
    [ -r "$ZBUDF_FB_BASE_CONF" ] || die "cannot read $ZBUDF_FB_BASE_CONF"
    conf=(--conf "$ZBUDF_FB_BASE_CONF")
  fi
  bash "$here/embedded-root.sh" ${conf[@]+"${conf[@]}"} --set "ServerMode = Super" \
    --set "RemoteBindAddress = 127.0.0.1" --set "RemoteServicePort = $port" \
    --set "SecurityDatabase = $root/$sec_db" \
    "$root" "$udf_dir" ${udr_dir:+"$udr_dir"} || die "cannot build the root $root"
  sed -e "s|^[[:space:]]*security\.db[[:space:]]*=.*|security.db = $root/$sec_db|" \
    "$conf_dir/databases.conf" > "$root/databases.conf"
}

# The security database, built like the packaged one (or copied from the
# tree's own), with SYSDBA's password set through isql's standard input
# (never its command line).
write_security_db() {
  local state=$1 root=$2 sec_sql='' password
  if [ -z "$sec_template" ]; then
    for sec_sql in /usr/share/firebird/3.0/security.sql "$conf_dir/security.sql"; do
      [ -r "$sec_sql" ] && break
    done
    [ -r "$sec_sql" ] || die "no security.sql: install firebird3.0-server"
  fi
  (
    umask 077
    head -c 24 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 > "$state/sysdba.password"
  )
  chmod 0600 "$state/sysdba.password"
  password=$(cat "$state/sysdba.password")
  [ ${#password} -ge 12 ] || die "could not generate a password"
  (
    export FIREBIRD=$root FIREBIRD_LOCK=$state/lock FIREBIRD_TMP=$state/tmp
    unset ISC_USER ISC_PASSWORD
    if [ -n "$sec_template" ]; then
      cp "$sec_template" "$root/$sec_db"
      chmod 0600 "$root/$sec_db"
    else
      echo "CREATE DATABASE '$root/$sec_db';" | "$isql" -q > /dev/null
      "$isql" -q -user SYSDBA -i "$sec_sql" "$root/$sec_db" > /dev/null
    fi
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$password" |
      "$isql" -q -user SYSDBA "$root/$sec_db" > /dev/null
  ) || die "could not create the security database"
}

# Waits until the server answers a SYSDBA login over TCP; 0 ready, 1 the
# process ended, 2 timed out, 3 another process took the port.
wait_ready() {
  local state=$1 pid=$2 port=$3 deadline
  deadline=$((SECONDS + ${ZBUDF_FB_START_TIMEOUT:-60}))
  while ((SECONDS < deadline)); do
    alive "$pid" || return 1
    if pid_listens "$pid" "$port"; then
      if ISC_USER=SYSDBA ISC_PASSWORD=$(cat "$state/sysdba.password") \
        timeout 20 "$fbsvcmgr" "127.0.0.1/$port:service_mgr" info_server_version \
        > /dev/null 2>> "$state/server.log"; then
        return 0
      fi
    elif port_busy "$port"; then
      return 3  # another process listens there: this server cannot bind it
    fi
    sleep 0.2
  done
  return 2
}

cmd_start() {
  local state=$1 udf_dir=$2 udr_dir=${3:-} root port pid attempt rc
  firebird_paths
  for tool in "$isql" "$fbsvcmgr" ss timeout; do
    command -v "$tool" > /dev/null || die "$tool not found (run scripts/install-deps.sh)"
  done
  [ -x "$server_bin" ] || die "$server_bin not found: install firebird3.0-server"
  [ -d "$udf_dir" ] || die "no directory $udf_dir"
  [ -z "$udr_dir" ] || [ -d "$udr_dir" ] || die "no directory $udr_dir"
  mkdir -p "$state"
  state=$(cd "$state" && pwd)
  udf_dir=$(cd "$udf_dir" && pwd)
  [ -z "$udr_dir" ] || udr_dir=$(cd "$udr_dir" && pwd)
  root=$state/root
  if [ -f "$state/pid" ] && ours "$(cat "$state/pid")" "$root"; then
    die "a server is already running on $state (pid $(cat "$state/pid"))"
  fi
  rm -rf "$root" "$state/lock" "$state/tmp" "$state/pid" "$state/port" "$state/sysdba.password"
  mkdir -p "$root" "$state/lock" "$state/tmp"
  : > "$state/server.log"

  # A port that looks free may be taken before the server binds it: then
  # the server ends (or never listens) and another port is tried.
  for attempt in 1 2 3 4 5; do
    if [ $attempt -eq 1 ] && [ -n "${ZBUDF_FB_PORT:-}" ]; then
      port=$ZBUDF_FB_PORT
    else
      port=$(pick_port) || die "no free port found"
    fi
    write_root "$root" "$udf_dir" "$udr_dir" "$port"
    [ -f "$root/$sec_db" ] || write_security_db "$state" "$root"
    env -u ISC_USER -u ISC_PASSWORD \
      FIREBIRD="$root" FIREBIRD_LOCK="$state/lock" FIREBIRD_TMP="$state/tmp" \
      "$server_bin" < /dev/null >> "$state/server.log" 2>&1 &
    pid=$!
    echo "$pid" > "$state/pid"
    rc=0
    wait_ready "$state" "$pid" "$port" || rc=$?
    if [ $rc -eq 0 ]; then
      echo "$port" > "$state/port"
      return 0
    fi
    alive "$pid" && stop_pid "$pid"
    wait "$pid" 2> /dev/null || true
    rm -f "$state/pid"
    [ $rc -eq 2 ] && break
    echo "fb-server.sh: server did not take port $port; trying another" >> "$state/server.log"
  done
  echo "fb-server.sh: the server did not become ready; its output:" >&2
  tail -n 20 "$state/server.log" >&2
  exit 1
}

cmd_stop() {
  local state=$1 pid
  firebird_paths
  [ -f "$state/pid" ] || return 0
  state=$(cd "$state" && pwd)
  pid=$(cat "$state/pid")
  [[ $pid =~ ^[0-9]+$ ]] || die "bad pid file $state/pid"
  if ours "$pid" "$state/root"; then
    stop_pid "$pid"
  elif alive "$pid"; then
    echo "fb-server.sh: pid $pid is not this server any more; left alone" >&2
  fi
  rm -f "$state/pid" "$state/port"
}

case "${1:-}" in
  start) [ $# -ge 3 ] && [ $# -le 4 ] || usage; cmd_start "$2" "$3" "${4:-}" ;;
  stop) [ $# -eq 2 ] || usage; cmd_stop "$2" ;;
  *) usage ;;
esac
