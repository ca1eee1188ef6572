#!/usr/bin/env bash
# zbudf-ddl.exe under Wine against the Linux tool: for each set of options
# the same bytes on standard output (the scripts, the version) and the same
# exit status, the Windows tool reading zbUdf.dll and the Linux one
# zbUdf.so; the --verify script the same but for the module's names; and an
# import list without any DLL a server's folder lacks.
#   tool_scripts.sh OBJDUMP WINE_RUN BITS PREFIX TOOL_EXE MODULE_DLL HOST_TOOL HOST_MODULE WORK_DIR
set -euo pipefail
objdump=$1 run=$2 bits=$3 prefix=$4 exe=$5 dll=$6 host_tool=$7 host_module=$8 work=$9
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work"

imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | LC_ALL=C sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.DLL MSVCRT.DLL VERSION.DLL " ] || fail "zbudf-ddl.exe imports $imports"

# Options, one set a line; MODULE is the module's place.
cases="MODULE
--drop MODULE
--charset WIN1251 MODULE
--charset utf8 MODULE
--module-name Other MODULE
--module-name it's --charset UTF8 MODULE
--udr MODULE
--udr --drop MODULE
--udr --alter MODULE
--udr --module-name zbUdr2 --charset WIN1251 MODULE
--module-name x --drop MODULE
--version
--alter MODULE
--udr --drop --alter MODULE
--charset KOI9 MODULE
--bogus MODULE
--drop
MODULE MODULE
--module-name"
n=0 status=0
while IFS= read -r line; do
  n=$((n + 1))
  read -r -a words <<< "$line"
  win=() linux=()
  for w in "${words[@]}"; do
    if [ "$w" = MODULE ]; then win+=("$dll"); linux+=("$host_module"); else win+=("$w"); linux+=("$w"); fi
  done
  linux_status=0 win_status=0
  "$host_tool" "${linux[@]}" > "$work/$n.linux" 2> /dev/null || linux_status=$?
  "$run" "$bits" "$prefix" "$exe" "${win[@]}" > "$work/$n.win" 2> /dev/null || win_status=$?
  if [ "$win_status" != "$linux_status" ]; then
    echo "FAIL: zbudf-ddl $line: exit status $win_status on Windows, $linux_status on Linux"
    status=1
  elif ! cmp -s "$work/$n.linux" "$work/$n.win"; then
    echo "FAIL: zbudf-ddl $line: the output differs"
    diff "$work/$n.linux" "$work/$n.win" | head -5
    status=1
  fi
done <<< "$cases"
# A script the tool made must be one: each case above with options that
# write one wrote more than its header.
[ "$(grep -c '^COMMIT;$' "$work/1.win")" = 1 ] || fail "the declaration script has no COMMIT"
[ $status -eq 0 ] || exit 1

# --verify judges a MODULE_NAME as each platform's server opens it; the
# rest of its script is the Linux tool's: the same once the module's path,
# its names and the condition on them are left out.
"$host_tool" --verify "$host_module" > "$work/verify.linux"
"$run" "$bits" "$prefix" "$exe" --verify "$dll" > "$work/verify.win"
names_left_out() {
  sed -e '2d' -e '/^--   .* (.*with or without a \(directory\|folder, up to a blank\))$/d' -e '/^    WHERE .*g\.module/,/ IN (/d' "$1"
}
[ "$(grep -c "^--   'ZBUDF.DLL' or 'ZBUDF' (in any case, with or without a folder, up to a blank)$" "$work/verify.win")" = 1 ] \
  || fail "--verify does not name the module as the Windows server does"
[ "$(names_left_out "$work/verify.win" | wc -l)" -eq "$(($(wc -l < "$work/verify.win") - 4))" ] \
  || fail "--verify: not 4 lines of module names left out"
diff <(names_left_out "$work/verify.linux") <(names_left_out "$work/verify.win") \
  || fail "--verify differs from the Linux tool's but for the module's names"

# A module that cannot be loaded: exit status 1 and the loader's reason.
status=0
"$run" "$bits" "$prefix" "$exe" "$work/none.dll" > /dev/null 2> "$work/none.err" || status=$?
[ $status -eq 1 ] || fail "a missing module: exit status $status"
grep -q '^zbudf-ddl: cannot load .*none.dll: .*(error 126)' "$work/none.err" || { cat "$work/none.err"; fail "no reason for a missing module"; }
echo "zbudf-ddl.exe: $n option sets, the same output and exit status as the Linux tool's"
