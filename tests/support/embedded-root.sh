#!/usr/bin/env bash
# Builds a private Firebird root, the directory that FIREBIRD names for the
# embedded engine and for a private server (tests/support/fb-server.sh), in which
# the engine may call the zbUdf module, leaving the system's own
# configuration untouched.
#
#   tests/support/embedded-root.sh [--conf FILE] [--set 'Name = value']... ROOT UDF_DIR [UDR_DIR]
#
# ROOT gets firebird.conf: the packaged one with UDFs restricted to UDF_DIR,
# or FILE, a firebird.conf as an administrator edited it, with its own
# UdfAccess line; then each --set in force (tests/support/firebird-conf.sh). It
# also gets a copy of plugins.conf, links to the packaged messages and
# plugins, and real copies of the character-set module and its
# configuration (the engine refuses a linked one). Anything else ROOT holds
# stays. Select the root with FIREBIRD=ROOT; isql-fb can then create and
# open databases directly as SYSDBA without a password or a server.
#
# With UDR_DIR, the external-routine engine looks for its modules (libM.so
# for EXTERNAL NAME 'M!routine') in UDR_DIR: only the path of UDR_config in
# plugins.conf changes, to an absolute one, since $(dir_plugins) names the
# packaged plugins directory, not the root's.
#
# The packaged Firebird is the one fb_config describes (Debian's packages).
# With ZBUDF_FB_TREE naming an installation tree in the official layout
# (/opt/firebird, or the tree scripts/firebird-build.sh builds) the root is
# built from that tree instead: its firebird.conf, plugins.conf, messages
# and plugins, and its character-set module intl/fbintl with intl/fbintl.conf.
# Its programs (bin/isql) find their libraries in the tree's lib/; its
# built-in libtommath lies in lib/.tm/, which a caller puts on
# LD_LIBRARY_PATH where the system has none.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
  echo "usage: embedded-root.sh [--conf FILE] [--set 'Name = value']... ROOT UDF_DIR [UDR_DIR]" >&2
  exit 2
}
base=''
settings=()
while [ $# -gt 0 ]; do
  case "$1" in
    --conf) base=${2:?}; shift 2 ;;
    --set) settings+=("${2:?}"); shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 2 ] && [ $# -le 3 ] || usage
root=$1
udf_dir=$2
udr_dir=${3:-}

udf_dir=$(cd "$udf_dir" && pwd)
[ -z "$udr_dir" ] || udr_dir=$(cd "$udr_dir" && pwd)
if [ -n "${ZBUDF_FB_TREE:-}" ]; then
  tree=$ZBUDF_FB_TREE
  [ -f "$tree/firebird.conf" ] && [ -f "$tree/intl/fbintl" ] ||
    { echo "embedded-root.sh: $tree is not a Firebird tree (no firebird.conf, intl/fbintl)" >&2; exit 1; }
  conf_dir=$tree msg_dir=$tree plugins_dir=$tree/plugins intl_dir=$tree/intl
  intl_module=fbintl
else
  command -v fb_config > /dev/null || { echo "fb_config not found: install firebird-dev" >&2; exit 1; }
  conf_dir=$(fb_config --confdir)
  msg_dir=$(fb_config --msgdir)
  plugins_dir=$(fb_config --pluginsdir)
  intl_dir=$(fb_config --intldir)
  intl_module=libfbintl.so
fi

if [ -z "$base" ]; then
  base=$conf_dir/firebird.conf
  settings=("UdfAccess = Restrict $udf_dir" ${settings[@]+"${settings[@]}"})
fi
[ -r "$base" ] || { echo "embedded-root.sh: cannot read $base" >&2; exit 1; }
mkdir -p "$root/intl"
bash "$here/firebird-conf.sh" "$base" ${settings[@]+"${settings[@]}"} > "$root/firebird.conf"
if [ -z "$udr_dir" ]; then
  cp "$conf_dir/plugins.conf" "$root/plugins.conf"
else
  bash "$here/udr-plugins-conf.sh" "$conf_dir/plugins.conf" "$udr_dir" > "$root/plugins.conf"
fi
ln -sfn "$msg_dir/firebird.msg" "$root/firebird.msg"
ln -sfn "$plugins_dir" "$root/plugins"
cp "$intl_dir/$intl_module" "$intl_dir/fbintl.conf" "$root/intl/"
