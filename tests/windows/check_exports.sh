#!/usr/bin/env bash
# A Windows module's export table holds exactly the names of its version
# script (for zbUdf.dll the entry points the public header declares), and
# the module imports nothing but the system's KERNEL32 and msvcrt: the C and
# C++ runtimes are linked in. The legacy module (the one given the header)
# imports the server's ib_util.dll too, for its FREE_IT results; the
# external-routine module links none of the legacy entry points: its export
# and import tables name none of them nor ib_util_malloc, and it does not
# import ib_util.dll.
#   check_exports.sh OBJDUMP MODULE MAP [HEADER]
set -euo pipefail
objdump=$1 module=$2 map=$3 header=${4:-}

mapped=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
dump=$("$objdump" -p "$module")
# The name table: lines "[   n] name" after its heading, up to a blank line.
exported=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
imported=$(echo "$dump" | sed -n 's/^\tDLL Name: \(.*\)$/\1/p' | sort | tr '\n' ' ')

status=0
if [ -n "$header" ]; then
  declared=$(sed -n 's/^ZB_API .*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
  if [ "$mapped" != "$declared" ]; then
    echo "version script and public header disagree:"; diff <(echo "$mapped") <(echo "$declared") || true
    status=1
  fi
  if [ "$(echo "$declared" | wc -l)" -ne 51 ]; then
    echo "the public header declares $(echo "$declared" | wc -l) entry points, not 51"; status=1
  fi
fi
if [ "$exported" != "$mapped" ]; then
  echo "exported names differ from the version script's (< missing, > extra):"
  diff <(echo "$mapped") <(echo "$exported") || true
  status=1
fi
expected="KERNEL32.dll msvcrt.dll"
[ -n "$header" ] && expected="$expected ib_util.dll"
for library in $imported; do
  case " $expected " in
    *" $library "*) ;;
    *) echo "$module imports $library (only $expected are expected)"; status=1 ;;
  esac
done
if [ -n "$header" ]; then
  case " $imported" in
    *" ib_util.dll "*) ;;
    *) echo "$module does not import ib_util.dll"; status=1 ;;
  esac
elif echo "$dump" | grep -qE '(ZB_[a-z_]+|getudf|getparam|ib_util_malloc)$'; then
  echo "$module names a legacy entry point or ib_util_malloc"; status=1
fi
[ $status -eq 0 ] && echo "exports: the $(echo "$exported" | wc -l) names of $(basename "$map") and nothing else; imports: $imported"
exit $status
