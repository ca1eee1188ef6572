#!/usr/bin/env bash
# Runs a program of a Windows build under Wine: the tests' emulator.
#   wine-run.sh BITS PREFIX PROGRAM [ARGS...]   run PROGRAM (BITS 64 or 32)
#   wine-run.sh BITS PREFIX --start             make PREFIX, or check it
#   wine-run.sh BITS PREFIX --stop              end PREFIX's wineserver, remove it
#   wine-run.sh BITS PREFIX --end               the same for a caller's prefix too
# The prefix is $ZBUDF_WINEPREFIX when the caller owns one
# (scripts/windows.sh makes a private one per run, shared by both builds'
# tests, and ends and removes it itself); else PREFIX, the build's own, which
# --start makes anew and --stop ends and removes, so that each test run has
# a private one. TZ is left out of the program's environment: Wine takes an
# Olson TZ for UTC, while the programs are to see the machine's local time.
# Exits 77 (skipped) where this machine's Wine cannot run BITS-bit programs.
set -euo pipefail
bits=$1 own_prefix=$2
shift 2

# The loader: Debian keeps wine64 and the 32-bit wine in /usr/lib/wine (the
# 32-bit one from wine32:i386); elsewhere they are on PATH.
loader=
if [ "$bits" = 64 ]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
    [ -n "$candidate" ] && [ -x "$candidate" ] && { loader=$candidate; break; }
  done
elif [ -d /usr/lib/wine ]; then
  [ -x /usr/lib/wine/wine ] && loader=/usr/lib/wine/wine
else
  loader=$(command -v wine || true)
fi
if [ -z "$loader" ]; then
  echo "skipped: no Wine loader for $bits-bit programs on this machine" >&2
  exit 77
fi
server=$(command -v wineserver || echo /usr/lib/wine/wineserver)

export WINEPREFIX=${ZBUDF_WINEPREFIX:-$own_prefix}
export WINEDEBUG=-all
# No Mono, no Gecko: console programs need neither, and their installers
# would ask.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset TZ DISPLAY

# Ends the prefix's server and removes the prefix and the folder of the
# server's socket, which Wine makes under /tmp, named after the prefix's
# device and inode.
end_prefix() {
  [ -d "$WINEPREFIX" ] || return 0
  local id dir
  id=$(printf 'server-%x-%x' "0x$(stat -c %D "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
  "$server" -k 2> /dev/null || true
  rm -rf "$WINEPREFIX"
  for dir in "${TMPDIR:-/tmp}"/wine-*/"$id" /tmp/wine-*/"$id" "/tmp/.wine-$(id -u)/$id"; do
    [ -d "$dir" ] || continue
    rm -rf "$dir"
    rmdir "$(dirname "$dir")" 2> /dev/null || true
  done
}

case ${1:-} in
  --start)
    if [ -z "${ZBUDF_WINEPREFIX:-}" ]; then
      rm -rf "$WINEPREFIX"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # A new prefix takes Wine about ten seconds; a copy of one made before
      # with this Wine (kept in the cache folder, never used itself) under a
      # second.
      version=$("$loader" --version 2> /dev/null | tr -c 'A-Za-z0-9.\n' '_' || true)
      cache=${XDG_CACHE_HOME:-$HOME/.cache}/zbudf
      template=$cache/wine-prefix-${version:-unknown}
      mkdir -p "$WINEPREFIX" "$cache"
      if [ -f "$template/system.reg" ]; then
        cp -a "$template/." "$WINEPREFIX/"
      else
        "$loader" wineboot --init > /dev/null 2>&1
        "$server" -w  # until the server has written the registry out
        copy=$(mktemp -d "$cache/.wine-prefix.XXXXXX")
        cp -a "$WINEPREFIX/." "$copy/"
        mv -T "$copy" "$template" 2> /dev/null || rm -rf "$copy"
      fi
    fi
    echo "Wine prefix $WINEPREFIX ready"
    ;;
  --stop)
    # A caller's prefix may still serve another build's tests: its owner
    # ends it.
    if [ -z "${ZBUDF_WINEPREFIX:-}" ]; then
      end_prefix
    fi
    ;;
  --end)
    end_prefix
    ;;
  *)
    exec "$loader" "$@"
    ;;
esac
