#!/usr/bin/env bash
# tests/support/fb-server.sh: a private SuperServer on 127.0.0.1 that takes a
# SYSDBA login with its generated password only, moves on when its first
# port is taken, and is stopped by its pid, also from the EXIT trap of a
# caller that fails; stop leaves a process that is not the server alone.
set -euo pipefail
script=$(cd "$(dirname "$0")/support" && pwd)/fb-server.sh
work=$(mktemp -d)
holder_pid=''
cleanup() {
  bash "$script" stop "$work/a" || true
  bash "$script" stop "$work/b" || true
  [ -z "$holder_pid" ] || kill "$holder_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ ! -f "$work/a/server.log" ] || tail -n 5 "$work/a/server.log"; exit 1; }
gone() { ! kill -0 "$1" 2> /dev/null || grep -q '^[^)]*) [ZX]' "/proc/$1/stat" 2> /dev/null; }
mkdir -p "$work/udf" "$work/db"

# Another process listens on the port tried first.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen()
print(s.getsockname()[1], flush=True); time.sleep(600)' > "$work/holder.port" &
holder_pid=$!
for _ in $(seq 50); do [ -s "$work/holder.port" ] && break; sleep 0.1; done
taken=$(cat "$work/holder.port")

ZBUDF_FB_PORT=$taken bash "$script" start "$work/a" "$work/udf"
port=$(cat "$work/a/port") pid=$(cat "$work/a/pid")
[ "$port" != "$taken" ] || fail "the server claims the taken port $taken"
grep -q "did not take port $taken" "$work/a/server.log" || fail "no retry after port $taken"
ss -Htlnp "sport = :$port" | grep "127.0.0.1:$port .*pid=$pid," > /dev/null ||
  fail "pid $pid does not listen on 127.0.0.1:$port"

conf=$work/a/root/firebird.conf
[ "$(grep -cE '^[[:space:]]*UdfAccess' "$conf")" -eq 1 ] || fail "not exactly one UdfAccess line"
grep -qxF "UdfAccess = Restrict $work/udf" "$conf" || fail "UdfAccess does not name the UDF directory"
[ "$(stat -c %a "$work/a/sysdba.password")" = 600 ] || fail "password file is not mode 0600"
password=$(cat "$work/a/sysdba.password")
[ ${#password} -ge 12 ] || fail "short password"
! grep -rqF "$password" "$work/a/server.log" || fail "password in the server log"

# The generated password logs in over TCP; a wrong one does not.
sql="CREATE DATABASE '127.0.0.1/$port:$work/db/t.fdb';
SELECT 'proto=' || RDB\$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') FROM RDB\$DATABASE;"
out=$(ISC_USER=SYSDBA ISC_PASSWORD=$password isql-fb -q <<< "$sql" 2>&1) || fail "login: $out"
grep -q 'proto=TCPv4' <<< "$out" || fail "not answered over TCP: $out"
if out=$(ISC_USER=SYSDBA ISC_PASSWORD="x$password" isql-fb -q "127.0.0.1/$port:$work/db/t.fdb" \
  <<< 'SELECT 1 FROM RDB$DATABASE;' 2>&1) && ! grep -q 'SQLSTATE = 28000' <<< "$out"; then
  fail "a wrong password was accepted"
fi
grep -q 'SQLSTATE = 28000' <<< "$out" || fail "wrong password: unexpected answer: $out"

# A second start on a running state directory is refused.
if bash "$script" start "$work/a" "$work/udf" 2> /dev/null; then fail "second start accepted"; fi
[ "$(cat "$work/a/pid")" = "$pid" ] || fail "pid file changed"

bash "$script" stop "$work/a"
gone "$pid" || fail "server $pid still running after stop"
[ ! -e "$work/a/pid" ] || fail "pid file left behind"
bash "$script" stop "$work/a" || fail "a second stop fails"

# A caller that fails after start still stops the server from its trap.
if bash -c 'set -e
  trap "bash \"$1\" stop \"$2\"" EXIT
  bash "$1" start "$2" "$3"
  cat "$2/pid" > "$2.pid"
  false' _ "$script" "$work/b" "$work/udf"; then fail "the failing caller succeeded"; fi
gone "$(cat "$work/b.pid")" || fail "server of the failed caller still running"

# A stale pid file naming another process: stop leaves that process alone.
mkdir -p "$work/c"
sleep 600 &
other=$!
echo "$other" > "$work/c/pid"
bash "$script" stop "$work/c" 2> /dev/null
kill -0 "$other" 2> /dev/null || fail "stop killed an unrelated process"
kill "$other"
echo "fb-server: ok (port $port after $taken was taken)"
