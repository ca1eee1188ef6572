#!/usr/bin/env bash
# The release package of a Windows build: made by CPack as the package
# target makes it, holding exactly the two modules, the eight scripts and
# INSTALL.txt, unpacked into a folder laid out as a Windows server's root
# (UDF\, plugins\udr\), the modules stripped and with their export lists;
# then the comparison's callers run from that root, where the server's own
# programs and its ib_util.dll are, on the modules where the server loads
# them: the same answers as the Linux modules.
#   release_test.sh CPACK OBJDUMP BUILD_DIR PACKAGE_NAME WORK_DIR WINE_RUN BITS PREFIX
set -euo pipefail
cpack=$1 objdump=$2 build=$3 package=$4 work=$5 run=$6 bits=$7 prefix=$8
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
zbUdf/INSTALL.txt
zbUdf/zbUdf-drop.sql
zbUdf/zbUdf-win1251.sql
zbUdf/zbUdf.sql
zbUdf/zbUdr-drop.sql
zbUdf/zbUdr-switch.sql
zbUdf/zbUdr-utf8.sql
zbUdf/zbUdr-win1251.sql
zbUdf/zbUdr.sql"
listed=$(cd "$release/root" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort)
[ "$listed" = "$(echo "$expected" | LC_ALL=C sort)" ] || { echo "$listed"; fail "the package holds other files"; }
(cd "$release/root" && cmake -E tar xf "$zip")

for script in zbUdf.sql zbUdf-drop.sql zbUdf-win1251.sql zbUdr.sql zbUdr-drop.sql zbUdr-win1251.sql \
  zbUdr-utf8.sql zbUdr-switch.sql; do
  cmp -s "$release/root/zbUdf/$script" "$build/$script" || fail "$script differs from the build's"
done
grep -q $'UdfAccess = Restrict UDF\r$' "$release/root/zbUdf/INSTALL.txt" || fail "INSTALL.txt lacks the UdfAccess line"
for module in UDF/zbUdf.dll plugins/udr/zbUdr.dll; do
  if "$objdump" -h "$release/root/$module" | grep -q '\.debug_'; then
    fail "$module is not stripped"
  fi
done
"$here/check_exports.sh" "$objdump" "$release/root/UDF/zbUdf.dll" "$source_dir/src/module/exports.map" \
  "$source_dir/include/zbudf.h"
"$here/check_exports.sh" "$objdump" "$release/root/plugins/udr/zbUdr.dll" "$source_dir/src/udr/exports.map"

# The server's programs and ib_util.dll lie in its root.
cp "$build/udf_caller.exe" "$build/udr_engine.exe" "$build/ib_util.dll" "$release/root/"
cd "$release/root"
"$run" "$bits" "$prefix" ./udf_caller.exe "$release/root/UDF/zbUdf.dll" "$work/inputs.bin" "$release/udf.txt"
"$here/same_answers.sh" "$work/udf-linux.txt" "$release/udf.txt"
"$run" "$bits" "$prefix" ./udr_engine.exe "$release/root/plugins/udr/zbUdr.dll" "$work/inputs.bin" "$release/udr.txt"
"$here/same_answers.sh" "$work/udr-linux.txt" "$release/udr.txt"
echo "$package.zip: $(echo "$listed" | wc -l) files, unpacked into a server's folders and called there"
