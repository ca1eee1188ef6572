#!/usr/bin/env bash
# The module's dynamic symbol table holds exactly the entry points: the names
# of the version script, which are the names the public header declares.
set -euo pipefail
module=$1 map=$2 header=$3

mapped=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
declared=$(sed -n 's/^ZB_API .*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
exported=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)

status=0
if [ "$mapped" != "$declared" ]; then
  echo "version script and public header disagree:"; diff <(echo "$mapped") <(echo "$declared") || true
  status=1
fi
if [ "$(echo "$declared" | wc -l)" -ne 51 ]; then
  echo "the public header declares $(echo "$declared" | wc -l) entry points, not 51"; status=1
fi
if [ "$exported" != "$declared" ]; then
  echo "exported symbols differ from the entry points (< missing, > extra):"
  diff <(echo "$declared") <(echo "$exported") || true
  status=1
fi
# The server loads the module into its own process: it needs no C++
# runtime, only the UDF support library and the C library.
# (A sanitized module needs the sanitizer runtimes and what they need.)
needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
# Its FREE_IT results come from the server's allocator, in libib_util.
case " $needed" in
  *" libib_util.so "*) ;;
  *) echo "the module does not need libib_util.so"; status=1 ;;
esac
case " $needed" in
  *" libasan.so"*) ;;
  *)
    for library in $needed; do
      case $library in
        libib_util.so|libm.so.6|libc.so.6) ;;
        *) echo "the module needs $library (only libib_util, libm and libc are expected)"; status=1 ;;
      esac
    done ;;
esac
[ $status -eq 0 ] && echo "exports: the $(echo "$exported" | wc -l) entry points and nothing else"
exit $status
