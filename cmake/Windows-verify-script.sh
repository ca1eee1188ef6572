#!/usr/bin/env bash
# zbUdf-verify.sql of the Windows zips, the script of
#   zbudf-ddl.exe --verify UDF\zbUdf.dll
# run in a server's root, written on this machine without Wine: the tool is
# built for the host with the Windows judgement of module names
# (tools/zbudf-ddl/windows/module_name.cpp, no Windows API) and the Linux
# loader, and reads the host build's zbUdf.so (the same catalogue and
# exports as zbUdf.dll) from a file named UDF\zbUdf.dll, so that the
# script is byte for byte the one the Windows tool writes there (the
# Windows tests compare them).
#   Windows-verify-script.sh OUT HOST_MODULE SOURCE_DIR WORK_DIR VERSION CXX [LAUNCHER]
set -euo pipefail
out=$1 module=$2 source=$3 work=$4 version=$5
shift 5
tool=$source/tools/zbudf-ddl
mkdir -p "$work"
sources=()
while IFS= read -r file; do sources+=("$file"); done < <(
  find "$tool" -name '*.cpp' ! -path "$tool/windows/*" ! -path "$tool/linux/module_name.cpp" | LC_ALL=C sort)
"$@" -std=c++20 -O1 -I"$tool" -I"$source/include" -DZBUDF_VERSION="\"$version\"" "${sources[@]}" "$tool/windows/module_name.cpp" \
  -ldl -o "$work/zbudf-ddl"
cp "$module" "$work/UDF\\zbUdf.dll"
(cd "$work" && ./zbudf-ddl --verify 'UDF\zbUdf.dll') > "$out.new"
mv "$out.new" "$out"
