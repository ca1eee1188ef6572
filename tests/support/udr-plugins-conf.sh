#!/usr/bin/env bash
# Writes to standard output the packaged plugins.conf with the path of its
# UDR_config block changed to UDR_DIR and nothing else changed: the UDR
# engine looks for external-routine modules there. (Pointing the UDR
# plugin's Module at a linked copy of the engine plugin does not load, so
# only the path moves.)
#
#   tests/support/udr-plugins-conf.sh PLUGINS_CONF UDR_DIR > ROOT/plugins.conf
#
# UDR_DIR must be absolute: in a private root $(dir_plugins) still names the
# packaged plugins directory. Fails when the file has no such path line.
set -euo pipefail
conf=${1:?usage: udr-plugins-conf.sh PLUGINS_CONF UDR_DIR}
dir=${2:?usage: udr-plugins-conf.sh PLUGINS_CONF UDR_DIR}
case "$dir" in
  /*) ;;
  *) echo "udr-plugins-conf.sh: $dir is not an absolute path" >&2; exit 1 ;;
esac
awk -v dir="$dir" '
  /^[[:space:]]*Config[[:space:]]*=[[:space:]]*UDR_config([[:space:]]|\{|$)/ { in_udr = 1 }
  in_udr && /^[[:space:]]*path[[:space:]]*=/ { print "\tpath = " dir; found = 1; next }
  in_udr && /\}/ { in_udr = 0 }
  { print }
  END { if (!found) exit 1 }
' "$conf" || { echo "udr-plugins-conf.sh: no UDR_config path in $conf" >&2; exit 1; }
