#!/usr/bin/env bash
# The release package of a Windows build: made by CPack as the package
# target makes it, holding exactly the two modules, zbudf-ddl.exe, the nine
# scripts and INSTALL.txt, which names them all, unpacked into a folder laid
# out as a Windows server's root (UDF\, plugins\udr\), the modules and the
# tool stripped, the modules with their export lists;
# then the comparison's callers run from that root, where the server's own
# programs and its ib_util.dll are, on the modules where the server loads
# them: the same answers as the Linux modules; the tool there writes the
# zip's verification script and finds the modules.
#   release_test.sh CPACK OBJDUMP BUILD_DIR PACKAGE_NAME WORK_DIR WINE_RUN BITS PREFIX CATALOGUE_TABLE
# (CATALOGUE_TABLE: tests/signatures' program of the host build)
set -euo pipefail
cpack=$1 objdump=$2 build=$3 package=$4 work=$5 run=$6 bits=$7 prefix=$8 table=$9
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
release=$work/release
rm -rf "$release"
mkdir -p "$release/out" "$release/root"
fail() { echo "FAIL: $*"; exit 1; }

"$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$release/out" > "$release/cpack.log" \
  || { cat "$release/cpack.log"; fail "cpack"; }
zip=$release/out/$package.zip
[ -f "$zip" ] || fail "$zip was not made"

expected="plugins/udr/zbUdr.dll
UDF/zbUdf.dll
zbudf-ddl.exe
zbUdf/INSTALL.txt
zbUdf/zbUdf-drop.sql
zbUdf/zbUdf-win1251.sql
zbUdf/zbUdf.sql
zbUdf/zbUdr-drop.sql
zbUdf/zbUdr-switch.sql
zbUdf/zbUdf-switch.sql
zbUdf/zbUdr-utf8.sql
zbUdf/zbUdr-win1251.sql
zbUdf/zbUdr.sql
zbUdf/zbUdf-verify.sql"
listed=$(cd "$release/root" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$(echo "$expected" | LC_ALL=C sort)" ] || { echo "$listed"; fail "the package holds other files"; }
(cd "$release/root" && cmake -E tar xf "$zip")

for script in zbUdf.sql zbUdf-drop.sql zbUdf-win1251.sql zbUdr.sql zbUdr-drop.sql zbUdr-win1251.sql \
  zbUdr-utf8.sql zbUdr-switch.sql zbUdf-switch.sql zbUdf-verify.sql; do
  cmp -s "$release/root/zbUdf/$script" "$build/$script" || fail "$script differs from the build's"
done
grep -q $'UdfAccess = Restrict UDF\r$' "$release/root/zbUdf/INSTALL.txt" || fail "INSTALL.txt lacks the UdfAccess line"
# INSTALL.txt's list names every file of the zip, and every file of the
# zip that its steps name is there (the server's own files aside).
install_text=$(tr -d '\r' < "$release/root/zbUdf/INSTALL.txt")
listed_in_text=$(printf '%s\n' "$install_text" | sed -n '3,/^$/p' | awk '/^  [^ ]/ { print $1 }' \
  | tr '\\' / | LC_ALL=C sort)
[ "$listed_in_text" = "$(echo "$expected" | LC_ALL=C sort)" ] \
  || { diff <(echo "$listed_in_text") <(echo "$expected" | LC_ALL=C sort); fail "INSTALL.txt's list is not the zip's files"; }
named=$(printf '%s\n' "$install_text" | grep -oE '(UDF|plugins\\udr|zbUdf)\\[A-Za-z0-9_.-]+\.(dll|sql|txt)|zbudf-ddl\.exe' \
  | tr '\\' / | LC_ALL=C sort -u)
[ "$(echo "$named" | wc -l)" -ge 10 ] || fail "INSTALL.txt names only $(echo "$named" | wc -l) of the zip's files"
for file in $named; do
  [ -f "$release/root/$file" ] || fail "INSTALL.txt names $file, which the zip lacks"
done
for step in 'zbudf-ddl.exe --check' 'zbudf-ddl.exe --verify UDF\zbUdf.dll' '-i zbUdf\zbUdf-verify.sql'; do
  printf '%s\n' "$install_text" | grep -qF -- "$step" || fail "INSTALL.txt lacks the step $step"
done
for module in UDF/zbUdf.dll plugins/udr/zbUdr.dll zbudf-ddl.exe; do
  if "$objdump" -h "$release/root/$module" | grep -q '\.debug_'; then
    fail "$module is not stripped"
  fi
done
"$source_dir/tests/check_exports.sh" --objdump "$objdump" "$release/root/UDF/zbUdf.dll" \
  "$source_dir/src/module/exports.map" "$source_dir/include/zbudf.h" "$table"
"$source_dir/tests/check_exports.sh" --objdump "$objdump" "$release/root/plugins/udr/zbUdr.dll" \
  "$source_dir/src/udr/exports.map"

# The server's programs and ib_util.dll lie in its root.
cp "$build/udf_caller.exe" "$build/udr_engine.exe" "$build/ib_util.dll" "$release/root/"
cd "$release/root"
"$run" "$bits" "$prefix" ./udf_caller.exe "$release/root/UDF/zbUdf.dll" "$work/inputs.bin" "$release/udf.txt"
"$here/same_answers.sh" "$work/udf-linux.txt" "$release/udf.txt"
"$run" "$bits" "$prefix" ./udr_engine.exe "$release/root/plugins/udr/zbUdr.dll" "$work/inputs.bin" "$release/udr.txt"
"$here/same_answers.sh" "$work/udr-linux.txt" "$release/udr.txt"
# The zip's tool where it lies: the verification script it writes is the
# zip's, and its check finds the modules where the server looks for them
# (UDR_config of the server's plugins.conf; no firebird.exe here).
"$run" "$bits" "$prefix" ./zbudf-ddl.exe --verify 'UDF\zbUdf.dll' > "$release/verify.sql"
cmp -s "$release/verify.sql" zbUdf/zbUdf-verify.sql || fail "zbUdf-verify.sql is not the script zbudf-ddl.exe --verify writes"
printf 'Config = UDR_config {\r\n\tpath = $(dir_plugins)/udr\r\n}\r\n' > plugins.conf
status=0
"$run" "$bits" "$prefix" ./zbudf-ddl.exe --check --root . > "$release/check.out" || status=$?
[ $status -eq 1 ] || { cat "$release/check.out"; fail "zbudf-ddl.exe --check in a root without firebird.exe: exit status $status"; }
w=Z:$(pwd | tr / '\\')
machine="64-bit (x64)"
[ "$bits" = 64 ] || machine="32-bit (x86)"
for line in "[ ok ] ib_util.dll: $w\\ib_util.dll, $machine" "[ ok ] UDF module: $w\\UDF\\zbUdf.dll, $machine" \
  "[ ok ] catalogue: $w\\UDF\\zbUdf.dll loads, $(grep -c '^DECLARE EXTERNAL FUNCTION' zbUdf/zbUdf.sql) entries read" \
  "[ ok ] UDR module: $w\\plugins\\udr\\zbUdr.dll loads"; do
  grep -qFx -- "$line" "$release/check.out" || { cat "$release/check.out"; fail "zbudf-ddl.exe --check: no line $line"; }
done
echo "$package.zip: $(echo "$listed" | wc -l) files, unpacked into a server's folders and called there"
