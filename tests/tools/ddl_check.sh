#!/usr/bin/env bash
# zbudf-ddl --check against server configurations and module files made
# here, never the machine's own: each UdfAccess setting gets the verdict the
# Firebird 3 server gives it (the value read as the server reads it, the
# module found as the server looks for a bare MODULE_NAME), the UDR module
# line follows the UDR_config path of the plugins.conf beside firebird.conf,
# --udr checks the external routines alone, access is judged as the
# server's user, and no running server is a step left to do (exit 3).
#
#   tests/tools/ddl_check.sh ZBUDF_DDL ZBUDF_MODULE ZBUDR_MODULE CATALOGUE_TABLE
set -euo pipefail
tool=$1 module=$2 udr_module=$3 table=$4
read -r entries _ _ < <("$table" counts)
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The server's user must reach the fixtures.
chmod 755 "$work"
fail() { echo "FAIL: $*"; [ ! -f "$work/out" ] || cat "$work/out"; exit 1; }

mkdir -p "$work/server/UDF" "$work/elsewhere" "$work/earlier" "$work/udr" "$work/udr-other" "$work/tree/sub"
cp "$module" "$work/server/UDF/zbUdf.so"
cp "$module" "$work/tree/sub/zbUdf.so"
cp "$module" "$work/earlier/libzbUdf.so"
cp "$udr_module" "$work/udr/libzbUdr.so"
installed=$work/server/UDF/zbUdf.so
udf=$(cd "$work/server/UDF" && pwd)
# The exact value "Restrict UDF", and no line at all, mean the server's own
# UDF directory, whatever the root.
packaged_udf=$(fb_config --udfdir)
cat > "$work/server/plugins.conf" << EOF
Plugin = UDR {
	Module = \$(dir_plugins)/udr_engine
	Config = UDR_config
}

Config = UDR_config {
	path = $work/udr
}
EOF

# Run as root, access is judged as the firebird account (no server runs on
# these files); otherwise, where that account exists, only as root, and the
# line says so.
ok='\[ ok \]'
if [ "$(id -u)" -ne 0 ] && getent passwd firebird > /dev/null; then ok='\[TODO\]'; fi
# No server reads these files: with nothing failed the check exits 3.
passed=3

# name | firebird.conf lines ('\n' separated) | exit status | pattern of the UdfAccess line
cases=(
  "none|UdfAccess = None|1|^\[FAIL\] UdfAccess: .*line 1: UdfAccess = None: the server calls no external function"
  "restrict elsewhere|UdfAccess = Restrict $work/elsewhere|1|^\[FAIL\] UdfAccess: .* allows $work/elsewhere, not $udf"
  "restrict right|# packaged comment\nUdfAccess = Restrict $work/elsewhere; $udf|$passed|^$ok UdfAccess: .*line 2: .* allows $udf"
  "a tab after Restrict|UdfAccess = Restrict\t$udf|$passed|^$ok UdfAccess: .* allows $udf"
  "quoted, with a comment|UdfAccess = \"Restrict $udf\"   # ours|$passed|^$ok UdfAccess: .* allows $udf"
  "lower-case key|  udfaccess=Restrict $udf|$passed|^$ok UdfAccess: .*udfaccess=Restrict .* allows $udf"
  "relative entry under the root|UdfAccess = Restrict $work/elsewhere;UDF|$passed|^$ok UdfAccess: .* allows $udf"
  "exact Restrict UDF: the server's UDF directory|UdfAccess = Restrict UDF|1|^\[FAIL\] UdfAccess: .*line 1: UdfAccess = Restrict UDF.*$packaged_udf"
  "no line: Restrict UDF|DefaultDbCachePages = 2048|1|^\[FAIL\] UdfAccess: .*no UdfAccess line, so Restrict UDF.*$packaged_udf"
  "full: a bare MODULE_NAME is found nowhere|  UdfAccess = Full   # all of them|1|^\[FAIL\] UdfAccess: .*under Full the server opens only a MODULE_NAME with a path"
  "lower-case value|UdfAccess = restrict $udf|1|^\[FAIL\] UdfAccess: .*UdfAccess = restrict .*reads anything else as None"
  "lower-case full|UdfAccess = full|1|^\[FAIL\] UdfAccess: .*reads anything else as None"
  "Restrict without a directory|UdfAccess = Restrict|1|^\[FAIL\] UdfAccess: .*reads anything else as None"
  "a directory through ..|UdfAccess = Restrict $work/server/elsewhere/../UDF|1|^\[FAIL\] UdfAccess: .* allows no directory, not $udf"
  "an earlier directory holds libzbUdf.so|UdfAccess = Restrict $work/earlier;$udf|1|^\[FAIL\] UdfAccess: .*the server loads $work/earlier/libzbUdf.so .*, not $installed"
  "restrict added after none|UdfAccess = None\nUdfAccess = Restrict $udf|1|^\[FAIL\] UdfAccess: .*line 1: UdfAccess = None"
  "commented restrict|#UdfAccess = Restrict $udf\nUdfAccess = None|1|^\[FAIL\] UdfAccess: .*line 2: UdfAccess = None"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name lines status pattern <<< "$c"
  printf '%b\n' "$lines" > "$work/server/firebird.conf"
  rc=0
  "$tool" --check "$installed" --conf "$work/server/firebird.conf" --udr-module "$work/udr/libzbUdr.so" \
    > "$work/out" 2>&1 || rc=$?
  [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, expected $status"
  grep -qE "$pattern" "$work/out" || fail "$name: no line matching $pattern"
  if [ "$status" -eq 1 ]; then
    grep -qE "fix: (replace line|add the line|remove)" "$work/out" || fail "$name: no fix given"
    grep -qF "$udf" <(grep 'fix:' "$work/out") || fail "$name: fix does not name $udf"
    ! grep -qF 'All checks passed' "$work/out" || fail "$name: a failure reported as passed"
  fi
done

# The module lines, and the server not running: a step to do, not a pass.
printf 'UdfAccess = Restrict %s\n' "$udf" > "$work/server/firebird.conf"
rc=0
"$tool" --check "$installed" --conf "$work/server/firebird.conf" --udr-module "$work/udr/libzbUdr.so" \
  > "$work/out" || rc=$?
[ "$rc" -eq 3 ] || fail "no running server: exit status $rc, expected 3"
grep -qE '^\[ ok \] module: .* loads$' "$work/out" || fail "no module line"
grep -qE "^\[ ok \] catalogue: $entries entries read\$" "$work/out" || fail "no catalogue line"
grep -qE "^\[TODO\] restart: no running server reads $work/server/firebird.conf" "$work/out" ||
  fail "no running server not reported as to do"
grep -qE '^       do: start the server' "$work/out" || fail "no step given for the stopped server"
grep -qxF 'No check failed, but not all could be judged: do what the [TODO] lines say.' "$work/out" ||
  fail "no to-do summary"
! grep -qF 'All checks passed' "$work/out" || fail "a stopped server reported as all passed"
grep -qF 'systemctl restart firebird3.0' "$work/out" || fail "no restart hint"

# Under a listed tree but not in it: a bare MODULE_NAME is not found there.
printf 'UdfAccess = Restrict %s\n' "$work/tree" > "$work/tree/firebird.conf"
cp "$work/server/plugins.conf" "$work/tree/"
if "$tool" --check "$work/tree/sub/zbUdf.so" --conf "$work/tree/firebird.conf" \
  --udr-module "$work/udr/libzbUdr.so" > "$work/out"; then
  fail "module under a listed tree accepted"
fi
grep -qE '^\[FAIL\] UdfAccess: .* lies under .*/tree' "$work/out" || fail "tree case not explained"

# A missing configuration file, a module that does not load, one that
# MODULE_NAME 'zbUdf' does not name.
if "$tool" --check "$installed" --conf "$work/nowhere/firebird.conf" --udr-module "$work/udr/libzbUdr.so" \
  > "$work/out"; then
  fail "missing firebird.conf accepted"
fi
grep -qE '^\[FAIL\] UdfAccess: .*/nowhere/firebird.conf does not exist$' "$work/out" ||
  fail "missing file not reported as missing"
# A firebird.conf larger than any server reads is refused, not read whole:
# a sparse file of 4 GiB, which takes no room on the disk.
truncate -s 4G "$work/huge.conf"
rc=0
timeout 10 "$tool" --check "$installed" --conf "$work/huge.conf" --udr-module "$work/udr/libzbUdr.so" \
  > "$work/out" || rc=$?
rm -f "$work/huge.conf"
[ $rc -eq 1 ] || fail "a 4 GiB firebird.conf: exit status $rc, expected 1"
grep -qE '^\[FAIL\] UdfAccess: .*/huge.conf is larger than 1024 KiB' "$work/out" || fail "a 4 GiB firebird.conf not refused"

# A missing module is missing: the fix installs it, as this machine's
# modules were installed (from a build here: no package lists these files),
# and says nothing of modes.
elsewhere=$(cd "$work/elsewhere" && pwd)
cp "$work/server/firebird.conf" "$work/kept.conf"
printf 'UdfAccess = Restrict %s\n' "$elsewhere" > "$work/server/firebird.conf"
missing_cases=(
  "--check $elsewhere/zbUdf.so|^\[FAIL\] module: $elsewhere/zbUdf.so does not exist\$"
  "--check $elsewhere/zbUdf.so|^\[FAIL\] UdfAccess: .* allows $elsewhere, but $elsewhere/zbUdf.so does not exist\$"
  "--check --udr --udr-module $work/udr/none/libzbUdr.so|^\[FAIL\] UDR module: $work/udr/none/libzbUdr.so does not exist\$"
)
for c in "${missing_cases[@]}"; do
  IFS='|' read -r args pattern <<< "$c"
  read -ra argv <<< "$args"
  rc=0
  "$tool" "${argv[@]}" --conf "$work/server/firebird.conf" > "$work/out" || rc=$?
  [ $rc -eq 1 ] || fail "zbudf-ddl $args: exit status $rc, expected 1"
  grep -qE "$pattern" "$work/out" || fail "zbudf-ddl $args: no line matching $pattern"
  grep -A1 -E "$pattern" "$work/out" | grep -qE '^       fix: install it from the build it came from: cmake --install BUILD_DIR' ||
    fail "zbudf-ddl $args: not the source install's fix"
  ! grep -q 'chmod' "$work/out" || fail "zbudf-ddl $args: a mode fix for a missing file"
done
# No UDR module installed, and --udr not asked: the line says only that.
"$tool" --check "$installed" --conf "$work/server/firebird.conf" > "$work/out" || true
! grep -q 'not in use' "$work/out" || fail "--check claims what the databases use"
cp "$work/kept.conf" "$work/server/firebird.conf"
echo 'not an ELF file' > "$work/server/UDF/broken.so"
if "$tool" --check "$work/server/UDF/broken.so" --conf "$work/server/firebird.conf" \
  --udr-module "$work/udr/libzbUdr.so" > "$work/out"; then
  fail "broken module accepted"
fi
grep -qE '^\[FAIL\] module: cannot load .*broken.so: ' "$work/out" || fail "loader reason missing"
cp "$module" "$work/server/UDF/other.so"
if "$tool" --check "$work/server/UDF/other.so" --conf "$work/server/firebird.conf" \
  --udr-module "$work/udr/libzbUdr.so" > "$work/out"; then
  fail "a module named other.so accepted"
fi
grep -qE "^\[FAIL\] UdfAccess: MODULE_NAME 'zbUdf' loads a file named zbUdf, zbUdf.so or libzbUdf.so, not other.so" \
  "$work/out" || fail "wrong file name not reported"

# The UDR module against the UDR_config path of plugins.conf.
touch "$work/udr-other/libzbUdr.so" "$work/udr-other/zbUdr.so"
# module | exit status | pattern
udr_cases=(
  "$work/udr/libzbUdr.so|3|^$ok UDR module: .*/udr/libzbUdr.so lies in the UDR path .*/udr(, readable as user .*|; whether user .* is judged only as root)$"
  "$work/udr-other/libzbUdr.so|1|^\[FAIL\] UDR module: .*/udr-other/libzbUdr.so is not in the UDR path .*plugins.conf \(.*/udr\)"
  "$work/udr-other/zbUdr.so|1|^\[FAIL\] UDR module: .*zbUdr.so is not named libzbUdr.so"
  "$work/udr/missing.so|1|^\[FAIL\] UDR module: .*missing.so does not exist"
)
for c in "${udr_cases[@]}"; do
  IFS='|' read -r udr status pattern <<< "$c"
  rc=0
  "$tool" --check "$installed" --conf "$work/server/firebird.conf" --udr-module "$udr" > "$work/out" || rc=$?
  [ "$rc" -eq "$status" ] || fail "UDR $udr: exit status $rc, expected $status"
  grep -qE "$pattern" "$work/out" || fail "UDR $udr: no line matching $pattern"
done
grep -qF "or set path = $work/udr-other" <(
  "$tool" --check "$installed" --conf "$work/server/firebird.conf" \
    --udr-module "$work/udr-other/libzbUdr.so" || true) || fail "UDR fix missing"

# --udr: the external routines alone, which need no UdfAccess at all.
printf 'UdfAccess = None\n' > "$work/server/firebird.conf"
udr_check() {  # expected exit status, then options
  local status=$1 rc=0
  shift
  "$tool" --check --udr --conf "$work/server/firebird.conf" "$@" > "$work/out" 2>&1 || rc=$?
  [ "$rc" -eq "$status" ] || fail "--check --udr $*: exit status $rc, expected $status"
}
udr_check 3 --udr-module "$work/udr/libzbUdr.so"
grep -qE "^\[ ok \] UDR module: $work/udr/libzbUdr.so loads$" "$work/out" || fail "--udr: no load line"
grep -qE "^$ok UDR module: .* lies in the UDR path" "$work/out" || fail "--udr: no placement line"
! grep -qE 'UdfAccess|catalogue|FAIL' "$work/out" || fail "--udr judged the legacy module"
udr_check 1 --udr-module "$work/udr/missing/libzbUdr.so"
grep -qE '^\[FAIL\] UDR module: .*missing/libzbUdr.so does not exist' "$work/out" || fail "--udr: missing module passed"
udr_check 1 --udr-module "$work/udr-other/libzbUdr.so"
grep -qE '^\[FAIL\] UDR module: cannot load .*udr-other/libzbUdr.so: ' "$work/out" || fail "--udr: empty module loads"
udr_check 2 --udr-module "$work/udr/libzbUdr.so" "$installed"

# Access as the server's user, here the firebird account the packages
# create: the check runs as root, which could read everything.
user_cases=0
if [ "$(id -u)" -eq 0 ] && getent passwd firebird > /dev/null; then
  printf 'UdfAccess = Restrict %s\n' "$udf" > "$work/server/firebird.conf"
  # what | chmod | path | pattern
  access_cases=(
    "module file 600|600|$installed|^\[FAIL\] UdfAccess: .* allows $udf, but $installed \(mode 0600, owner root:root\) cannot be read by user firebird"
    "UDF folder 700|700|$udf|^\[FAIL\] UdfAccess: .* allows $udf, but $udf \(mode 0700, owner root:root\) cannot be searched by user firebird"
    "udr folder 700|700|$work/udr|^\[FAIL\] UDR module: .* lies in the UDR path .*/udr, but $work/udr \(mode 0700, owner root:root\) cannot be searched by user firebird"
    "udr module 600|600|$work/udr/libzbUdr.so|^\[FAIL\] UDR module: .*, but $work/udr/libzbUdr.so \(mode 0600, owner root:root\) cannot be read by user firebird"
  )
  for c in "${access_cases[@]}"; do
    IFS='|' read -r name mode path pattern <<< "$c"
    old=$(stat -c %a "$path")
    chmod "$mode" "$path"
    rc=0
    "$tool" --check "$installed" --conf "$work/server/firebird.conf" --udr-module "$work/udr/libzbUdr.so" \
      > "$work/out" || rc=$?
    chmod "$old" "$path"
    [ "$rc" -eq 1 ] || fail "$name: exit status $rc, expected 1"
    grep -qE "$pattern" "$work/out" || fail "$name: no line matching $pattern"
    grep -qF 'fix: let every user search the folders above it and read it' "$work/out" || fail "$name: no fix"
    user_cases=$((user_cases + 1))
  done
  # The same module readable again passes, as firebird.
  rc=0
  "$tool" --check "$installed" --conf "$work/server/firebird.conf" --udr-module "$work/udr/libzbUdr.so" \
    > "$work/out" || rc=$?
  [ "$rc" -eq 3 ] || fail "restored modes: exit status $rc, expected 3"
  grep -qE '^\[ ok \] UdfAccess: .* as user firebird \(the service account; no running server found\)$' "$work/out" ||
    fail "access not judged as the firebird account"
fi

if "$tool" --check 2> /dev/null; then fail "no usage error without a module"; fi
if "$tool" --check "$installed" --conf 2> /dev/null; then fail "no usage error for --conf alone"; fi
echo "ddl --check: ok (${#cases[@]} UdfAccess settings, ${#udr_cases[@]} UDR placements, $user_cases as the server's user)"
