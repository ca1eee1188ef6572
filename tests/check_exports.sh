#!/usr/bin/env bash
# A module's exports hold exactly the names of its version script (for the
# legacy module, the one given the header, the entry points the public
# header declares), and it links nothing the server does not give it. The
# file tells the format: an ELF module (Linux) is read with nm and readelf,
# a PE one (Windows) with objdump -p, the mingw-w64 one where --objdump names
# it.
#
# Linux: zbUdf.so needs no C++ runtime, only libib_util (for its FREE_IT
# results), libm and libc; a sanitized module the sanitizer runtimes too.
# Windows: the module imports nothing but the system's KERNEL32 and msvcrt
# (the C and C++ runtimes are linked in); zbUdf.dll imports the server's
# ib_util.dll too, for its FREE_IT results; zbUdr.dll links none of the
# legacy entry points: its export and import tables name none of them nor
# ib_util_malloc, and it does not import ib_util.dll.
#
#   check_exports.sh [--objdump OBJDUMP] MODULE MAP [HEADER CATALOGUE_TABLE]
# (CATALOGUE_TABLE: tests/signatures' program, which counts the exports)
set -euo pipefail
objdump=objdump
if [ "${1:-}" = --objdump ]; then
  objdump=$2
  shift 2
fi
usage="usage: check_exports.sh [--objdump OBJDUMP] MODULE MAP [HEADER CATALOGUE_TABLE]"
module=${1:?$usage} map=${2:?$usage}
header=${3:-}
[ -z "$header" ] || table=${4:?$usage}

case $(head -c 4 "$module" | od -An -tx1 | tr -d ' \n') in
  7f454c46) format=elf ;;
  4d5a*) format=pe ;;
  *) echo "$module is neither an ELF nor a PE file"; exit 1 ;;
esac

mapped=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
if [ $format = elf ]; then
  exported=$(nm -D --defined-only "$module" | awk '{print $3}' | sort)
else
  dump=$("$objdump" -p "$module")
  # The name table: lines "[   n] name" after its heading, up to a blank line.
  exported=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
fi

status=0
if [ -n "$header" ]; then
  declared=$(sed -n 's/^ZB_API .*[ *]\([A-Za-z_][A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort)
  if [ "$mapped" != "$declared" ]; then
    echo "version script and public header disagree:"; diff <(echo "$mapped") <(echo "$declared") || true
    status=1
  fi
  read -r _ _ exports < <("$table" counts)
  if [ "$(echo "$declared" | wc -l)" -ne "$exports" ]; then
    echo "the public header declares $(echo "$declared" | wc -l) entry points, not $exports"; status=1
  fi
fi
if [ "$exported" != "$mapped" ]; then
  echo "exported names differ from the version script's (< missing, > extra):"
  diff <(echo "$mapped") <(echo "$exported") || true
  status=1
fi

if [ $format = elf ]; then
  linked=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  if [ -n "$header" ]; then
    case " $linked" in
      *" libib_util.so "*) ;;
      *) echo "the module does not need libib_util.so"; status=1 ;;
    esac
    case " $linked" in
      *" libasan.so"*) ;;
      *)
        for library in $linked; do
          case $library in
            libib_util.so|libm.so.6|libc.so.6) ;;
            *) echo "the module needs $library (only libib_util, libm and libc are expected)"; status=1 ;;
          esac
        done ;;
    esac
  fi
else
  linked=$(echo "$dump" | sed -n 's/^\tDLL Name: \(.*\)$/\1/p' | sort | tr '\n' ' ')
  expected="KERNEL32.dll msvcrt.dll"
  [ -n "$header" ] && expected="$expected ib_util.dll"
  for library in $linked; do
    case " $expected " in
      *" $library "*) ;;
      *) echo "$module imports $library (only $expected are expected)"; status=1 ;;
    esac
  done
  if [ -n "$header" ]; then
    case " $linked" in
      *" ib_util.dll "*) ;;
      *) echo "$module does not import ib_util.dll"; status=1 ;;
    esac
  elif echo "$dump" | grep -qE '(ZB_[a-z_]+|getudf|getparam|ib_util_malloc)$'; then
    echo "$module names a legacy entry point or ib_util_malloc"; status=1
  fi
fi
[ $status -eq 0 ] && echo "exports: the $(echo "$exported" | wc -l) names of $(basename "$map") and nothing else; links: $linked"
exit $status
