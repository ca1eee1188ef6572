#!/usr/bin/env bash
# zbudf-ddl --check judges a server by the release its own files name, not
# by the release the tool was built for: server roots in the official
# layout made here (bin/firebird, lib/libfbclient.so.X.Y.Z, UDF/, plugins/),
# each with a firebird.conf without a UdfAccess line, get the default of
# their release (Firebird 5: None, so the server calls no legacy UDF;
# Firebird 3: Restrict UDF, meaning the root's own UDF folder), the root's
# UDF and plugins/udr folders, and the service name install.sh gives such
# a root. With a Firebird 5 tree of scripts/firebird-build.sh, its own
# firebird.conf and plugins.conf are judged the same way.
#
#   tests/tools/ddl_check_release.sh ZBUDF_DDL ZBUDF_MODULE ZBUDR_MODULE
set -euo pipefail
tool=$1 module=$2 udr_module=$3
umask 022
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*"; [ ! -f "$work/out" ] || cat "$work/out"; exit 1; }

# An official-layout root of release VERSION at DIR, holding both modules
# where the installation page puts them, with firebird.conf and plugins.conf
# from FROM (a Firebird tree) or written here.
make_root() {
  local dir=$1 version=$2 from=${3:-}
  mkdir -p "$dir/bin" "$dir/lib" "$dir/UDF" "$dir/plugins/udr"
  : > "$dir/bin/firebird"
  : > "$dir/lib/libfbclient.so.$version"
  cp "$module" "$dir/UDF/zbUdf.so"
  cp "$udr_module" "$dir/plugins/udr/libzbUdr.so"
  if [ -n "$from" ]; then
    cp "$from/firebird.conf" "$from/plugins.conf" "$dir/"
  else
    echo 'DefaultDbCachePages = 2048' > "$dir/firebird.conf"
    printf 'Plugin = UDR {\n\tModule = $(dir_plugins)/udr_engine\n\tConfig = UDR_config\n}\n\nConfig = UDR_config {\n\tpath = $(dir_plugins)/udr\n}\n' \
      > "$dir/plugins.conf"
  fi
}

# check NAME ROOT STATUS PATTERN...: --check of the root's module and
# firebird.conf, no --udr-module (the root's plugins/udr is where it looks).
check() {
  local name=$1 root=$2 status=$3 rc=0 pattern
  shift 3
  "$tool" --check "$root/UDF/zbUdf.so" --conf "$root/firebird.conf" > "$work/out" 2>&1 || rc=$?
  [ "$rc" -eq "$status" ] || fail "$name: exit status $rc, expected $status"
  for pattern in "$@"; do
    grep -qE -- "$pattern" "$work/out" || fail "$name: no line matching $pattern"
  done
}

service() { local s=${1#/}; echo "firebird.${s//\//_}"; }

root5=$work/fb5/opt
make_root "$root5" 5.0.4
check "Firebird 5 without a line" "$root5" 1 \
  "^\[FAIL\] UdfAccess: $root5/firebird.conf: no UdfAccess line, so None: the server calls no external function" \
  "fix: add the line: UdfAccess = Restrict $root5/UDF" \
  "^\[ ok \] UDR module: $root5/plugins/udr/libzbUdr.so lies in the UDR path" \
  "systemctl restart $(service "$root5")" \
  "^Firebird 5, as $root5 \(official layout\) tells"
echo 'UdfAccess = Restrict UDF' >> "$root5/firebird.conf"
check "Firebird 5, Restrict UDF" "$root5" 3 "^\[ ok \] UdfAccess: .*allows $root5/UDF"

root3=$work/fb3/opt
make_root "$root3" 3.0.12
check "Firebird 3 without a line" "$root3" 3 \
  "^\[ ok \] UdfAccess: $root3/firebird.conf: no UdfAccess line, so Restrict UDF allows $root3/UDF" \
  "^Firebird 3, as $root3 \(official layout\) tells"

# The files of a real Firebird 5 tree, where one is built.
if tree=$(bash "$(dirname "$0")/../../scripts/firebird-build.sh" path 2> /dev/null); then
  real=$work/real/firebird
  make_root "$real" "$(cd "$tree/lib" && ls libfbclient.so.*.*.* | sed 's/^libfbclient\.so\.//')" "$tree"
  check "the Firebird 5 tree's own firebird.conf" "$real" 1 \
    "^\[FAIL\] UdfAccess: $real/firebird.conf: no UdfAccess line, so None" \
    "^\[ ok \] UDR module: $real/plugins/udr/libzbUdr.so lies in the UDR path"
else
  echo "no Firebird 5 tree built: its own files not checked"
fi
echo "ddl-check-release: ok"
