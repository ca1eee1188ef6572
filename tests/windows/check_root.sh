#!/usr/bin/env bash
# zbudf-ddl.exe --check under Wine over folders laid out as a Windows
# server's root: firebird.conf in Firebird's Windows layout with the
# settings of 3.0 and 4.0 (CR LF lines, UdfAccess commented out as shipped),
# plugins.conf as shipped, the build's zbUdf.dll, zbUdr.dll and ib_util.dll,
# and stand-ins built here with both bitnesses' compilers: firebird.exe with
# the release in its version resource, and DLLs of the other bitness. Each
# case checks its verdict lines and their fix lines, word for word.
#   check_root.sh WINE_RUN BITS PREFIX TOOL_EXE BUILD_DIR TRIPLE OTHER_TRIPLE WORK_DIR
set -euo pipefail
run=$1 bits=$2 prefix=$3 exe=$4 build=$5 triple=$6 other=$7 work=$8
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
rm -rf "$work"
mkdir -p "$work/stand-ins" "$work/tool"
for tool in "$triple-gcc" "$other-gcc" "$triple-windres" "$other-windres"; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool not installed"; exit 77; }
done

if [ "$bits" = 64 ]; then
  own="64-bit (x64)" others="32-bit (x86)" own_zip=zbUdf-1.0.0-win64.zip other_zip=zbUdf-1.0.0-win32.zip
else
  own="32-bit (x86)" others="64-bit (x64)" own_zip=zbUdf-1.0.0-win32.zip other_zip=zbUdf-1.0.0-win64.zip
fi
version=$(sed -n 's/^zbUdf \([0-9.]*\) for .*/\1/p' "$build/INSTALL.txt" | tr -d '\r')
own_zip=${own_zip/1.0.0/$version} other_zip=${other_zip/1.0.0/$version}
entries=$(grep -c '^DECLARE EXTERNAL FUNCTION' "$build/zbUdf.sql")
[ "$entries" -gt 0 ] || fail "no declarations in $build/zbUdf.sql"

# The stand-ins: firebird.exe of Firebird 3.0 and 4.0 in this bitness,
# of 4.0 in the other; a DLL of each bitness.
s=$work/stand-ins
for t in "$triple" "$other"; do
  "$t-gcc" -shared -DSTAND_IN_DLL -o "$s/$t.dll" "$here/stand_in.c"
  for release in 3 4; do
    "$t-windres" -DMAJOR=$release -DMINOR=0 "$here/stand_in.rc" -O coff -o "$s/$t-$release.o"
    "$t-gcc" -o "$s/$t-fb$release.exe" "$here/stand_in.c" "$s/$t-$release.o"
  done
done

# The tool lies in a folder of its own without ib_util.dll, so that the
# modules find only the root's.
cp "$exe" "$work/tool/zbudf-ddl.exe"

# Windows' name of a path of this machine: Wine's drive Z: is /.
win() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# firebird.conf in the layout of the release's Windows installation, the
# UdfAccess line commented out as shipped; the ACTIVE lines, if any, after it.
conf() {
  local release=$1
  shift
  local shipped="Restrict UDF"
  [ "$release" = 3 ] || shipped=None
  {
    printf '#########################################\n#\n# Firebird version %s.0 configuration file\n#\n#########################################\n\n' "$release"
    printf '# ----------------------------\n# Database Paths/Directories\n#\n#DatabaseAccess = Full\n\n'
    printf '# ----------------------------\n# External Function (UDF) Paths/Directories\n#\n'
    printf '# UdfAccess may be None, Full or Restrict. If you choose\n'
    printf "# Restrict, provide ';'-separated trees list, where UDF libraries\n"
    printf '# are stored. Relative paths are treated relative to the root directory\n# of Firebird.\n#\n'
    printf '#UdfAccess = %s\n' "$shipped"
    for line in "$@"; do printf '%s\n' "$line"; done
    printf '\n# ----------------------------\n# Temporary directories\n#\n#TempDirectories =\n\n'
    printf '#ServerMode = Super\n#RemoteServicePort = 3050\n'
  } | sed 's/$/\r/'
}

# A server's root: ROOT FIREBIRD_EXE RELEASE [ACTIVE_LINES...], with the
# build's modules and ib_util.dll where the server has them.
lay() {
  local root=$1 firebird=$2 release=$3
  shift 3
  mkdir -p "$root/UDF" "$root/plugins/udr"
  cp "$firebird" "$root/firebird.exe"
  cp "$build/ib_util.dll" "$root/ib_util.dll"
  cp "$build/zbUdf.dll" "$root/UDF/zbUdf.dll"
  cp "$build/zbUdr.dll" "$root/plugins/udr/zbUdr.dll"
  cp "$s/$triple.dll" "$root/plugins/udr_engine.dll"
  conf "$release" "$@" > "$root/firebird.conf"
  printf 'Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n\nConfig = UDR_config {\n\tpath = $(dir_plugins)/udr\n}\n' \
    | sed 's/$/\r/' > "$root/plugins.conf"
}

# The check of a root: CASE EXPECTED_STATUS ARGS...; the output in $out.
status_of=0
check() {
  local name=$1 expected=$2
  shift 2
  out=$work/$name.out
  status_of=0
  (cd "$work" && "$run" "$bits" "$prefix" "$work/tool/zbudf-ddl.exe" --check "$@") > "$out" 2>&1 || status_of=$?
  [ "$status_of" = "$expected" ] || { cat "$out"; fail "$name: exit status $status_of, not $expected"; }
}
# Lines the last check printed, each word for word.
has() {
  local name=$1 line
  shift
  for line in "$@"; do
    grep -Fxq -- "$line" "$out" || { cat "$out"; fail "$name: no line: $line"; }
  done
}
lacks() {
  local name=$1 pattern=$2
  if grep -q -- "$pattern" "$out"; then cat "$out"; fail "$name: a line $pattern"; fi
}

todo_access() {
  local w=$1
  printf '%s\n' "[TODO] access: what the account of the Firebird service may read is not judged here" \
    "       do: in the Properties of $w, Security, let that account (LocalSystem unless the service was set to another) Read & execute the folder and the files in it"
}
replace_fix() { printf '       fix: replace line %s (the server reads only the first UdfAccess line) with: UdfAccess = Restrict UDF' "$1"; }
# The UdfAccess block's commented line is line 20 of conf(); active lines follow it.
first_active=21

# ---- A Firebird 3.0 root as the zip leaves it: nothing fails; the access
# is left to do. The whole report.
r=$work/fb3 w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
check fb3 3 --root "$r"
expected=$(cat <<END
[ ok ] server: $w\\firebird.exe, $own, Firebird 3.0
[ ok ] ib_util.dll: $w\\ib_util.dll, $own, as the server
[ ok ] UDF module: $w\\UDF\\zbUdf.dll, $own, as the server
[ ok ] catalogue: $w\\UDF\\zbUdf.dll loads, $entries entries read
[ ok ] UdfAccess: $w\\firebird.conf: no UdfAccess line, so Firebird 3.0's default, Restrict UDF allows $w\\UDF: the server loads $w\\UDF\\zbUdf.dll
[ ok ] UDR module: $w\\plugins\\udr\\zbUdr.dll, $own, as the server, in the UDR path of $w\\plugins.conf
[ ok ] UDR module: $w\\plugins\\udr\\zbUdr.dll loads
$(todo_access "$w")
No check failed, but not all could be judged: do what the [TODO] lines say.
The server reads firebird.conf only when it starts: after a change restart its service
(as Administrator: net stop FirebirdServerDefaultInstance, then
net start FirebirdServerDefaultInstance).
END
)
[ "$(cat "$out")" = "$expected" ] || { diff <(echo "$expected") "$out"; fail "fb3: the report differs"; }

# The same root found as the tool's own folder, without --root.
cp "$exe" "$r/zbudf-ddl.exe"
status_of=0
(cd "$work" && "$run" "$bits" "$prefix" "$r/zbudf-ddl.exe" --check) > "$work/default.out" 2>&1 || status_of=$?
[ "$status_of" = 3 ] && cmp -s "$work/default.out" "$out" || { cat "$work/default.out"; fail "the tool's own folder is not the default root"; }
rm "$r/zbudf-ddl.exe"
# Without --root and outside a root: the installer's folder.
check no-root 1
has no-root "[FAIL] server: no firebird.exe in C:\\Program Files\\Firebird\\Firebird_5_0" \
  "       fix: name the server's root folder, the one holding firebird.exe, with --root DIR"

# ---- Firebird 4.0: the shipped None, and each UdfAccess line.
r=$work/fb4 w=$(win "$r")
lay "$r" "$s/$triple-fb4.exe" 4
check fb4 1 --root "$r"
has fb4 "[ ok ] server: $w\\firebird.exe, $own, Firebird 4.0" \
  "[FAIL] UdfAccess: $w\\firebird.conf: no UdfAccess line, so Firebird 4.0's default, None: the server calls no external function" \
  "       fix: add the line: UdfAccess = Restrict UDF"

# Each line: CASE RELEASE EXPECTED_STATUS, the conf's active lines, then the
# UdfAccess lines of the report (the verdict and the fix).
udf_access_case() {
  local name=$1 release=$2 expected=$3 lines=$4
  shift 4
  local root=$work/$name
  local -a active
  IFS='|' read -r -a active <<< "$lines"
  lay "$root" "$s/$triple-fb$release.exe" "$release" "${active[@]}"
  check "$name" "$expected" --root "$root"
  has "$name" "$@"
  [ "$(grep -c '^\[.*\] UdfAccess: ' "$out")" = 1 ] || fail "$name: not one UdfAccess line"
}
c=$(win "$work/fb4-restrict")
udf_access_case fb4-restrict 4 3 "UdfAccess = Restrict UDF" \
  "[ ok ] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = Restrict UDF allows $c\\UDF: the server loads $c\\UDF\\zbUdf.dll"
c=$(win "$work/none")
udf_access_case none 3 1 "UdfAccess = None" \
  "[FAIL] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = None: the server calls no external function" \
  "$(replace_fix $first_active)"
c=$(win "$work/full")
udf_access_case full 4 1 "UdfAccess = Full" \
  "[FAIL] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = Full: under Full the server opens only a MODULE_NAME with a path, as written, and looks a bare one such as 'zbUdf' (the shipped declarations') up nowhere" \
  "$(replace_fix $first_active)"
c=$(win "$work/other")
udf_access_case other 4 1 "UdfAccess = Restrict D:\\other" \
  "[FAIL] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = Restrict D:\\other allows D:\\other, not $c\\UDF" \
  "$(replace_fix $first_active) (or keep the others: UdfAccess = Restrict D:\\other; UDF)"
# The first active line counts, however many follow.
c=$(win "$work/first")
udf_access_case first 3 1 "  UdfAccess = Restrict D:\\other   # the old one|UdfAccess = Restrict UDF" \
  "[FAIL] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = Restrict D:\\other   # the old one allows D:\\other, not $c\\UDF" \
  "$(replace_fix $first_active) (or keep the others: UdfAccess = Restrict D:\\other; UDF)"
# Folders in order, relative ones under the root, names in any case: a
# zbUdf.DLL in a folder listed before UDF is the one the server loads.
mkdir -p "$work/elsewhere"
cp "$build/zbUdf.dll" "$work/elsewhere/ZBUDF.DLL"
c=$(win "$work/shadowed") e=$(win "$work/elsewhere")
udf_access_case shadowed 4 1 "UdfAccess = Restrict $e; UDF" \
  "[FAIL] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = Restrict $e; UDF: the server loads $e\\zbUdf.dll, not $c\\UDF\\zbUdf.dll" \
  "       fix: remove $e\\zbUdf.dll, or list UDF before its folder"
c=$(win "$work/listed")
udf_access_case listed 4 3 "UdfAccess = Restrict D:\\other;udf" \
  "[ ok ] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = Restrict D:\\other;udf allows $c\\UDF: the server loads $c\\udf\\zbUdf.dll"
c=$(win "$work/spelled")
udf_access_case spelled 3 1 "UdfAccess = restrict UDF" \
  "[FAIL] UdfAccess: $c\\firebird.conf line $first_active: UdfAccess = restrict UDF: the server knows only None, Full and Restrict DIRS, spelled so, and reads anything else as None" \
  "$(replace_fix $first_active)"

# ---- ib_util.dll missing: the UDF module cannot load, the UDR module,
# which does not import it, loads.
r=$work/no-ib-util w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
rm "$r/ib_util.dll"
check no-ib-util 1 --root "$r"
has no-ib-util "[FAIL] ib_util.dll: no $w\\ib_util.dll" \
  "       fix: put back the ib_util.dll of this server's release and bitness, which its installer puts in $w"
grep -Eq "^\[FAIL\] catalogue: cannot load $(printf '%s' "$w" | sed 's/[\\.]/\\&/g')\\\\UDF\\\\zbUdf\.dll: .*\(error 126\)$" "$out" \
  || { cat "$out"; fail "no-ib-util: the catalogue's load does not fail"; }
has no-ib-util "[ ok ] UDR module: $w\\plugins\\udr\\zbUdr.dll loads"
# The external routines alone need no ib_util.dll.
check no-ib-util-udr 3 --udr --root "$r"
has no-ib-util-udr "[ ok ] UDR module: $w\\plugins\\udr\\zbUdr.dll loads"
lacks no-ib-util-udr 'ib_util'

# ---- ib_util.dll of the other bitness.
r=$work/ib-util-bits w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
cp "$s/$other.dll" "$r/ib_util.dll"
check ib-util-bits 1 --root "$r"
has ib-util-bits "[FAIL] ib_util.dll: $w\\ib_util.dll is $others, the server $own: the server cannot load it (\"module name or entrypoint could not be found\")" \
  "       fix: replace it with the one of the server's bitness: put back the ib_util.dll of this server's release and bitness, which its installer puts in $w"

# ---- A DLL of the other bitness in this bitness's root.
r=$work/dll-bits w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
cp "$s/$other.dll" "$r/UDF/zbUdf.dll"
cp "$s/$other.dll" "$r/plugins/udr/zbUdr.dll"
check dll-bits 1 --root "$r"
has dll-bits "[FAIL] UDF module: $w\\UDF\\zbUdf.dll is $others, the server $own: the server cannot load it (\"module name or entrypoint could not be found\")" \
  "       fix: replace it with the one of the server's bitness: put UDF\\zbUdf.dll of $own_zip there (unpacking the zip into $w does it)" \
  "[ -- ] catalogue: not read" \
  "[FAIL] UDR module: $w\\plugins\\udr\\zbUdr.dll is $others, the server $own: the server cannot load it (\"module name or entrypoint could not be found\")" \
  "       fix: replace it with the one of the server's bitness: put plugins\\udr\\zbUdr.dll of $own_zip there"

# ---- The reverse: this bitness's DLLs (the build's) in a root of the other.
r=$work/server-bits w=$(win "$r")
lay "$r" "$s/$other-fb4.exe" 4 "UdfAccess = Restrict UDF"
cp "$s/$other.dll" "$r/ib_util.dll"
check server-bits 1 --root "$r"
has server-bits "[ ok ] server: $w\\firebird.exe, $others, Firebird 4.0" \
  "[ ok ] ib_util.dll: $w\\ib_util.dll, $others, as the server" \
  "[FAIL] UDF module: $w\\UDF\\zbUdf.dll is $own, the server $others: the server cannot load it (\"module name or entrypoint could not be found\")" \
  "       fix: replace it with the one of the server's bitness: put UDF\\zbUdf.dll of $other_zip there (unpacking the zip into $w does it)" \
  "[FAIL] UDR module: $w\\plugins\\udr\\zbUdr.dll is $own, the server $others: the server cannot load it (\"module name or entrypoint could not be found\")"
# A right root of the other bitness: what this tool cannot load it leaves
# to the other tool.
cp "$s/$other.dll" "$r/UDF/zbUdf.dll"
cp "$s/$other.dll" "$r/plugins/udr/zbUdr.dll"
cp "$s/$other.dll" "$r/plugins/udr_engine.dll"
check other-server 3 --root "$r"
has other-server "[ ok ] UDF module: $w\\UDF\\zbUdf.dll, $others, as the server" \
  "[TODO] catalogue: not read: this zbudf-ddl.exe is $own, the server $others" \
  "       do: run the zbudf-ddl.exe of $other_zip (zbudf-ddl.exe --check)" \
  "[TODO] UDR module: not loaded: this zbudf-ddl.exe is $own, the server $others"

# ---- Missing folders and files.
r=$work/no-udr w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
rm -r "$r/plugins/udr"
check no-udr 3 --root "$r"
has no-udr "[ -- ] UDR module: no zbUdr.dll in the UDR path of $w\\plugins.conf ($w\\plugins\\udr); no folder $w\\plugins\\udr: the external routines are not in use" \
  "       fix: to use them: make the folder $w\\plugins\\udr and put plugins\\udr\\zbUdr.dll of $own_zip in $w\\plugins\\udr (unpacking the zip into $w does it)"
check no-udr-udr 1 --udr --root "$r"
has no-udr-udr "[FAIL] UDR module: no zbUdr.dll in the UDR path of $w\\plugins.conf ($w\\plugins\\udr); no folder $w\\plugins\\udr" \
  "       fix: make the folder $w\\plugins\\udr and put plugins\\udr\\zbUdr.dll of $own_zip in $w\\plugins\\udr (unpacking the zip into $w does it)"
lacks no-udr-udr '^\[.*\] \(UDF module\|catalogue\|UdfAccess\):'

r=$work/no-udf w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
rm -r "$r/UDF" "$r/plugins/udr_engine.dll" "$r/plugins.conf"
check no-udf 1 --root "$r"
has no-udf "[FAIL] UDF module: no $w\\UDF\\zbUdf.dll" \
  "       fix: make the folder $w\\UDF and put UDF\\zbUdf.dll of $own_zip there (unpacking the zip into $w does it)" \
  "[FAIL] UDR module: cannot read the UDR path of $w\\plugins.conf: No such file or directory" \
  "       fix: put back the server's plugins.conf, whose UDR_config block names $w\\plugins\\udr"

r=$work/no-engine w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
rm "$r/plugins/udr_engine.dll"
check no-engine 1 --root "$r"
has no-engine "[FAIL] UDR engine: no $w\\plugins\\udr_engine.dll, which loads zbUdr.dll" \
  "       fix: repair the server's installation: its installer puts plugins\\udr_engine.dll there"

r=$work/no-server w=$(win "$r")
lay "$r" "$s/$triple-fb3.exe" 3
rm "$r/firebird.exe"
check no-server 1 --root "$r"
has no-server "[FAIL] server: no firebird.exe in $w" \
  "       fix: name the server's root folder, the one holding firebird.exe, with --root DIR"

# The Windows check takes no MODULE_PATH and none of the Linux check's
# options: usage errors.
for args in "$work/fb3/UDF/zbUdf.dll" "--conf $work/fb3/firebird.conf" "--udr-module $work/fb3/plugins/udr/zbUdr.dll" \
  "--root"; do
  read -r -a words <<< "$args"
  check "usage" 2 "${words[@]}"
done

echo "zbudf-ddl.exe --check: every verdict and fix line as expected over the server roots"
