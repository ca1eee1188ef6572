#!/usr/bin/env bash
# Builds a private Firebird root in which the embedded engine may call the
# zbUdf module, leaving the system's own configuration untouched.
#
#   scripts/embedded-root.sh ROOT UDF_DIR [UDR_DIR]
#
# ROOT gets firebird.conf (the packaged one, with UDFs restricted to
# UDF_DIR), a copy of plugins.conf, links to the packaged messages and
# plugins, and real copies of the character-set module and its
# configuration (the engine refuses a linked one). Select the root with
# FIREBIRD=ROOT; isql-fb can then create and open databases directly as
# SYSDBA without a password or a server.
#
# With UDR_DIR, the external-routine engine looks for its modules (libM.so
# for EXTERNAL NAME 'M!routine') in UDR_DIR: only the path of UDR_config in
# plugins.conf changes, to an absolute one, since $(dir_plugins) names the
# packaged plugins directory, not the root's.
set -euo pipefail
root=${1:?usage: embedded-root.sh ROOT UDF_DIR [UDR_DIR]}
udf_dir=${2:?usage: embedded-root.sh ROOT UDF_DIR [UDR_DIR]}
udr_dir=${3:-}

command -v fb_config > /dev/null || { echo "fb_config not found: install firebird-dev" >&2; exit 1; }
udf_dir=$(cd "$udf_dir" && pwd)
[ -z "$udr_dir" ] || udr_dir=$(cd "$udr_dir" && pwd)
conf_dir=$(fb_config --confdir)
msg_dir=$(fb_config --msgdir)
plugins_dir=$(fb_config --pluginsdir)
intl_dir=$(fb_config --intldir)

mkdir -p "$root/intl"
# Keep every packaged setting, drop any UdfAccess line, and allow only our directory.
grep -v -E '^[[:space:]]*UdfAccess[[:space:]]*=' "$conf_dir/firebird.conf" > "$root/firebird.conf"
printf '\nUdfAccess = Restrict %s\n' "$udf_dir" >> "$root/firebird.conf"
if [ -z "$udr_dir" ]; then
  cp "$conf_dir/plugins.conf" "$root/plugins.conf"
else
  bash "$(dirname "$0")/udr-plugins-conf.sh" "$conf_dir/plugins.conf" "$udr_dir" > "$root/plugins.conf"
fi
ln -sfn "$msg_dir/firebird.msg" "$root/firebird.msg"
ln -sfn "$plugins_dir" "$root/plugins"
cp "$intl_dir/libfbintl.so" "$intl_dir/fbintl.conf" "$root/intl/"
