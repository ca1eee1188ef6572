#!/usr/bin/env bash
# zbudf-ddl --check against server configurations made here: each UdfAccess
# setting gets its verdict line and exit status, and the UDR module line
# follows the UDR_config path of the plugins.conf beside firebird.conf.
set -euo pipefail
tool=$1 module=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; [ ! -f "$work/out" ] || cat "$work/out"; exit 1; }

mkdir -p "$work/server/UDF" "$work/elsewhere" "$work/udr" "$work/udr-other" "$work/tree/sub"
cp "$module" "$work/server/UDF/zbUdf.so"
cp "$module" "$work/tree/sub/zbUdf.so"
installed=$work/server/UDF/zbUdf.so
udf=$(cd "$work/server/UDF" && pwd)

# name | firebird.conf lines ('\n' separated) | exit status | pattern of the UdfAccess line
cases=(
  "none|UdfAccess = None|1|^\[FAIL\] UdfAccess: .*line 1: UdfAccess = None: the server calls no external function"
  "restrict elsewhere|UdfAccess = Restrict $work/elsewhere|1|^\[FAIL\] UdfAccess: .* allows $work/elsewhere, not $udf"
  "restrict right|# packaged comment\nUdfAccess = Restrict $work/elsewhere; $udf|0|^\[ ok \] UdfAccess: .*line 2: .* allows $udf"
  "restrict relative to the root|UdfAccess = Restrict UDF|0|^\[ ok \] UdfAccess: .* allows $udf"
  "no line: Restrict UDF|DefaultDbCachePages = 2048|0|^\[ ok \] UdfAccess: .*no UdfAccess line, so Restrict UDF allows $udf"
  "full|  udfaccess=full   # all of them|0|^\[ ok \] UdfAccess: .* allows every directory"
  "restrict added after none|UdfAccess = None\nUdfAccess = Restrict $udf|1|^\[FAIL\] UdfAccess: .*line 1: UdfAccess = None"
  "commented restrict|#UdfAccess = Restrict $udf\nUdfAccess = None|1|^\[FAIL\] UdfAccess: .*line 2: UdfAccess = None"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name lines status pattern <<< "$c"
  printf '%b\n' "$lines" > "$work/server/firebird.conf"
  rc=0
  "$tool" --check "$installed" --conf "$work/server/firebird.conf" > "$work/out" 2>&1 || rc=$?
  [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, expected $status"
  grep -qE "$pattern" "$work/out" || fail "$name: no line matching $pattern"
  if [ "$status" -ne 0 ]; then
    grep -qF "fix: replace line" "$work/out" || fail "$name: no fix given"
    grep -qF "UdfAccess = Restrict $udf" "$work/out" || fail "$name: fix does not name $udf"
  fi
done

# The module lines: it loads and its catalogue reads.
printf 'UdfAccess = Full\n' > "$work/server/firebird.conf"
"$tool" --check "$installed" --conf "$work/server/firebird.conf" > "$work/out"
grep -qE '^\[ ok \] module: .* loads$' "$work/out" || fail "no module line"
grep -qE '^\[ ok \] catalogue: 43 entries read$' "$work/out" || fail "no catalogue line"
grep -qF 'systemctl restart firebird3.0' "$work/out" || fail "no restart hint"

# Under a listed tree but not in it: a bare MODULE_NAME is not found there.
printf 'UdfAccess = Restrict %s\n' "$work/tree" > "$work/tree/firebird.conf"
if "$tool" --check "$work/tree/sub/zbUdf.so" --conf "$work/tree/firebird.conf" > "$work/out"; then
  fail "module under a listed tree accepted"
fi
grep -qE '^\[FAIL\] UdfAccess: .* lies under .*/tree' "$work/out" || fail "tree case not explained"

# A missing configuration file, and a module that does not load.
if "$tool" --check "$installed" --conf "$work/nowhere/firebird.conf" > "$work/out"; then
  fail "missing firebird.conf accepted"
fi
grep -qE '^\[FAIL\] UdfAccess: cannot read .*/nowhere/firebird.conf: No such file' "$work/out" ||
  fail "missing file not reported"
echo 'not an ELF file' > "$work/server/UDF/broken.so"
if "$tool" --check "$work/server/UDF/broken.so" --conf "$work/server/firebird.conf" > "$work/out"; then
  fail "broken module accepted"
fi
grep -qE '^\[FAIL\] module: cannot load .*broken.so: ' "$work/out" || fail "loader reason missing"

# The UDR module against the UDR_config path of plugins.conf.
cat > "$work/server/plugins.conf" << EOF
Plugin = UDR {
	Module = \$(dir_plugins)/udr_engine
	Config = UDR_config
}

Config = UDR_config {
	path = $work/udr
}
EOF
touch "$work/udr/libzbUdr.so" "$work/udr-other/libzbUdr.so" "$work/udr-other/zbUdr.so"
printf 'UdfAccess = Restrict %s\n' "$udf" > "$work/server/firebird.conf"
# module | exit status | pattern
udr_cases=(
  "$work/udr/libzbUdr.so|0|^\[ ok \] UDR module: .*/udr/libzbUdr.so lies in the UDR path .*/udr$"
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

if "$tool" --check 2> /dev/null; then fail "no usage error without a module"; fi
if "$tool" --check "$installed" --conf 2> /dev/null; then fail "no usage error for --conf alone"; fi
echo "ddl --check: ok (${#cases[@]} UdfAccess settings, ${#udr_cases[@]} UDR placements)"
