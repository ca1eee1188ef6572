#!/usr/bin/env bash
# A Debian 13 (trixie) system root holding Firebird 4, in which the tests run
# the modules built on this machine. The root lives in a cache folder outside
# the repository and is kept between runs; it is rebuilt only when its stamp
# says it is incomplete or made by another recipe.
#
#   scripts/fb4-root.sh path      print the root's path (nothing is built)
#   scripts/fb4-root.sh ensure    build the root unless it is complete; print its path
#   scripts/fb4-root.sh exec [--udf FILE] [--udr FILE] -- COMMAND [ARG...]
#                                 put the modules in place and run COMMAND
#                                 inside the root, /proc bind-mounted meanwhile
#
# The root: ${ZBUDF_FB4_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf/fb4-trixie}.
# It is made with debootstrap --variant=minbase from the Debian mirror this
# machine's own apt sources name (or ZBUDF_DEBIAN_MIRROR), then gets
# firebird4.0-server-core and firebird4.0-utils. Its own firebird.conf allows
# legacy UDFs from /opt/zbudf/udf only; external routines load from the
# packaged plugins/udr folder of that root. `exec` copies FILE there as
# zbUdf.so and libzbUdr.so (removing the copies of an earlier run), under a
# lock that serialises every use of the root.
#
# Needs root (debootstrap, chroot, mount). /proc is bind-mounted into the
# root only while a command runs there, inside a private mount namespace when
# unshare allows it, and unmounted on every way out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

recipe="zbudf fb4-trixie 1: minbase trixie + firebird4.0-server-core firebird4.0-utils libib-util"
root=${ZBUDF_FB4_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf/fb4-trixie}
stamp=$root/.zbudf-complete
lock=$root.lock
udf_dir=/opt/zbudf/udf

usage() {
  echo "usage: fb4-root.sh path | ensure | exec [--udf FILE] [--udr FILE] -- COMMAND [ARG...]" >&2
  exit 2
}

need_root() {
  [ "$(id -u)" -eq 0 ] || { echo "fb4-root.sh: needs root (debootstrap, chroot, mount)" >&2; exit 1; }
}

# The first Debian mirror of this machine's apt sources that serves its own
# release (one-line and deb822 formats), unless the caller names one.
host_mirror() {
  if [ -n "${ZBUDF_DEBIAN_MIRROR:-}" ]; then
    echo "$ZBUDF_DEBIAN_MIRROR"
    return
  fi
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "fb4-root.sh: no VERSION_CODENAME in /etc/os-release" >&2; return 1; }
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  local f
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || { echo "fb4-root.sh: no apt sources found" >&2; return 1; }
  local found
  found=$(for f in "${files[@]}"; do
    awk -v want="$codename" -v deb822="$([ "${f##*.}" = sources ] && echo 1 || echo 0)" '
      function check(uris, suites,   u, s, nu, ns, i, j) {
        nu = split(uris, u, " "); ns = split(suites, s, " ")
        for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++)
          if (!done && s[j] == want && u[i] ~ /^https?:\/\//) { print u[i]; done = 1 }
      }
      function stanza() { if (types ~ /(^| )deb( |$)/) check(uris, suites); types = uris = suites = "" }
      /^[[:space:]]*#/ { next }
      deb822 == 1 {
        if ($0 ~ /^[[:space:]]*$/) { stanza(); next }
        key = tolower($1); $1 = ""
        if (key == "types:") types = $0
        else if (key == "uris:") uris = $0
        else if (key == "suites:") suites = $0
        next
      }
      $1 == "deb" {
        i = 2
        if ($2 ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
        check($i, $(i + 1))
      }
      END { if (deb822 == 1) stanza() }
    ' "$f"
  done)
  echo "${found%%$'\n'*}"
}

# True when something is mounted at or below the given directory.
has_mounts_below() {
  local dir
  dir=$(realpath -m "$1")
  awk -v d="$dir" '$5 == d || index($5, d "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo
}

# Runs a command inside ROOT with /proc bind-mounted for its duration.
in_root() {
  local target=$1
  shift
  local inner='
    set -eu
    target=$1; shift
    mounted=0
    cleanup() { if [ "$mounted" -eq 1 ]; then umount "$target/proc" || umount -l "$target/proc"; fi; }
    trap cleanup EXIT
    trap "exit 130" INT TERM
    mount --bind /proc "$target/proc"
    mounted=1
    chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  '
  # A private mount namespace keeps the bind mount out of the host's mount
  # table altogether; where that is not allowed the trap alone unmounts it.
  if unshare --mount --propagation private true 2> /dev/null; then
    unshare --mount --propagation private bash -c "$inner" in-root "$target" "$@"
  else
    bash -c "$inner" in-root "$target" "$@"
  fi
}

root_complete() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]
}

build_root() {
  need_root
  command -v debootstrap > /dev/null || { echo "fb4-root.sh: debootstrap not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
  local mirror
  mirror=$(host_mirror)
  [ -n "$mirror" ] || { echo "fb4-root.sh: no Debian mirror in this machine's apt sources; set ZBUDF_DEBIAN_MIRROR" >&2; exit 1; }
  local new=$root.new
  local started=$SECONDS
  for dir in "$root" "$new"; do
    if [ -e "$dir" ]; then
      if has_mounts_below "$dir"; then
        echo "fb4-root.sh: $dir has something mounted inside; not removing it" >&2
        exit 1
      fi
      rm -rf --one-file-system "$dir"
    fi
  done
  mkdir -p "$(dirname "$root")"
  echo "fb4-root.sh: building the Debian 13 root with Firebird 4 in $root (once; kept for later runs)" >&2
  local log=$root.log
  if ! debootstrap --variant=minbase trixie "$new" "$mirror" > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "fb4-root.sh: debootstrap failed (log: $log)" >&2
    exit 1
  fi
  # No service of the packages starts inside the root.
  printf '#!/bin/sh\nexit 101\n' > "$new/usr/sbin/policy-rc.d"
  chmod 755 "$new/usr/sbin/policy-rc.d"
  if ! in_root "$new" sh -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends firebird4.0-server-core firebird4.0-utils libib-util && apt-get clean' >> "$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "fb4-root.sh: installing Firebird 4 in the root failed (log: $log)" >&2
    exit 1
  fi
  local conf
  conf=$(ls "$new"/etc/firebird/4.0/firebird.conf 2> /dev/null || true)
  [ -n "$conf" ] || { echo "fb4-root.sh: no etc/firebird/4.0/firebird.conf in the root" >&2; exit 1; }
  # The root is this test's own system: its configuration allows legacy
  # UDFs from one directory only.
  bash "$here/firebird-conf.sh" "$conf" "UdfAccess = Restrict $udf_dir" > "$conf.zbudf"
  mv "$conf.zbudf" "$conf"
  mkdir -p "$new$udf_dir"
  local plugins
  plugins=$(cd "$new" && ls -d usr/lib/*/firebird/4.0/plugins 2> /dev/null | head -n 1 || true)
  [ -n "$plugins" ] || { echo "fb4-root.sh: no firebird/4.0/plugins folder in the root" >&2; exit 1; }
  mkdir -p "$new/$plugins/udr"
  printf 'FB4_UDF_DIR=%s\nFB4_UDR_DIR=/%s/udr\n' "$udf_dir" "$plugins" > "$new/.zbudf-env"
  echo "$recipe" > "$new/.zbudf-complete"
  mv "$new" "$root"
  echo "fb4-root.sh: root ready in $((SECONDS - started)) s" >&2
}

ensure() {
  need_root
  mkdir -p "$(dirname "$root")"
  exec 9> "$lock"
  flock 9
  root_complete || build_root
  exec 9>&-
}

cmd=${1:-}
[ -n "$cmd" ] || usage
shift
case "$cmd" in
  path)
    echo "$root"
    ;;
  ensure)
    ensure
    echo "$root"
    ;;
  exec)
    udf=""
    udr=""
    while [ $# -gt 0 ]; do
      case "$1" in
        --udf) udf=$(realpath "${2:?}"); shift 2 ;;
        --udr) udr=$(realpath "${2:?}"); shift 2 ;;
        --) shift; break ;;
        *) usage ;;
      esac
    done
    [ $# -gt 0 ] || usage
    need_root
    mkdir -p "$(dirname "$root")"
    exec 9> "$lock"
    flock 9
    root_complete || build_root
    # shellcheck disable=SC1091
    . "$root/.zbudf-env"
    rm -f "$root$FB4_UDF_DIR/zbUdf.so" "$root$FB4_UDR_DIR/libzbUdr.so"
    [ -z "$udf" ] || install -m 644 "$udf" "$root$FB4_UDF_DIR/zbUdf.so"
    [ -z "$udr" ] || install -m 644 "$udr" "$root$FB4_UDR_DIR/libzbUdr.so"
    in_root "$root" "$@"
    ;;
  *)
    usage
    ;;
esac
