#!/usr/bin/env bash
# Writes to standard output the firebird.conf FILE with each SETTING in
# force, as an administrator edits the file: the first active line of that
# name becomes the setting, later active lines of the name go (the engine
# takes the first one), and a setting the file has no active line for is
# appended. Comments and every other line stay as they are; of two settings
# of one name the last counts.
#
#   tests/support/firebird-conf.sh FILE 'Name = value'... > NEW_FILE
set -euo pipefail
conf=${1:?usage: firebird-conf.sh FILE 'Name = value'...}
shift
settings=''
for setting in "$@"; do
  [[ $setting =~ ^[A-Za-z0-9_]+\ =\ [^$'\n']*$ ]] || { echo "firebird-conf.sh: not a setting: $setting" >&2; exit 2; }
  settings+=$setting$'\n'
done
awk -v settings="$settings" '
  BEGIN {
    n = split(settings, list, "\n")
    for (i = 1; i < n; i++) {
      name = list[i]; sub(/ = .*/, "", name)
      if (!(name in value)) order[++count] = name
      value[name] = list[i]
    }
  }
  match($0, /^[[:space:]]*[A-Za-z0-9_]+[[:space:]]*=/) {
    name = substr($0, RSTART, RLENGTH); gsub(/[[:space:]=]/, "", name)
    if (name in value) { if (!(name in done)) print value[name]; done[name] = 1; next }
  }
  { print }
  END {
    for (i = 1; i <= count; i++) if (!(order[i] in done)) { if (!added++) print ""; print value[order[i]] }
  }
' "$conf"
