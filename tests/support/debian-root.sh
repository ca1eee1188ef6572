#!/usr/bin/env bash
# Debian system roots holding a release's Firebird, in which the tests run
# what this machine builds: Debian 12 (bookworm) with Firebird 3.0 and
# Debian 13 (trixie) with Firebird 4.0. A root lives in a cache folder
# outside the repository and is kept between runs; it is rebuilt only when
# its stamp says it is incomplete or made by another recipe. Once built it is
# only read: every command runs in a throwaway overlay of it, so that runs
# side by side see the same root and none sees what another changed.
#
#   tests/support/debian-root.sh RELEASE path     print the root's path (nothing is built)
#   tests/support/debian-root.sh RELEASE ensure   build the root unless it is complete; print its path
#   tests/support/debian-root.sh RELEASE exec [--udf FILE] [--udr FILE] [--bind DIR]... -- COMMAND [ARG...]
#       run COMMAND inside an overlay of the root, with /proc and each DIR
#       (at its own path) mounted there; what COMMAND changes in the root
#       goes when it ends. --udf puts FILE in as zbUdf.so in the release's
#       UDF folder and lets the root's firebird.conf allow that folder
#       (UdfAccess = Restrict); --udr puts FILE in as libzbUdr.so in its
#       plugins/udr folder.
#
# RELEASE is 12 or 13. The root:
# ${ZBUDF_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf}/debian-RELEASE. It is
# made with debootstrap --variant=minbase from the Debian mirror this
# machine's own apt sources name (or ZBUDF_DEBIAN_MIRROR), then gets the
# release's Firebird server core and utilities and libib-util, configured as
# packaged; no service starts in it.
#
# Needs root (debootstrap, chroot, mount) and exits 77 where it cannot run
# here: not root, no debootstrap, no Debian mirror in the apt sources. The
# mounts of a command live in a private mount namespace where unshare allows
# it, and are undone on every way out.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: debian-root.sh 12|13 path | ensure | exec [--udf FILE] [--udr FILE] [--bind DIR]... -- COMMAND [ARG...]" >&2
  exit 2
}
cannot_run() { echo "debian-root.sh: $*" >&2; exit 77; }
die() { echo "debian-root.sh: $*" >&2; exit 1; }

release=${1:-}
case "$release" in
  12) codename=bookworm firebird=3.0 ;;
  13) codename=trixie firebird=4.0 ;;
  *) usage ;;
esac
shift
packages="firebird$firebird-server-core firebird$firebird-utils libib-util"
recipe="zbudf debian-$release 1: minbase $codename + $packages"
root=${ZBUDF_ROOTS:-${XDG_CACHE_HOME:-$HOME/.cache}/zbudf}/debian-$release
stamp=$root/.zbudf-complete
lock=$root.lock

need_root() {
  [ "$(id -u)" -eq 0 ] || cannot_run "needs root (debootstrap, chroot, mount)"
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
  [ -n "$codename" ] || return 0
  local files=() f
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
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

# Runs a command inside the directory TARGET with /proc bind-mounted meanwhile
# (while the root is built, before any overlay exists).
chroot_with_proc() {
  local run=(bash -c '
    set -eu
    target=$1; shift
    mount --bind /proc "$target/proc"
    trap "umount \"$target/proc\" || umount -l \"$target/proc\"" EXIT
    chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  ' chroot-with-proc "$@")
  if unshare --mount --propagation private true 2> /dev/null; then
    unshare --mount --propagation private "${run[@]}"
  else
    "${run[@]}"
  fi
}

root_complete() {
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ]
}

build_root() {
  command -v debootstrap > /dev/null || cannot_run "debootstrap not found (scripts/install-deps.sh installs it)"
  local mirror
  mirror=$(host_mirror)
  [ -n "$mirror" ] || cannot_run "no Debian mirror in this machine's apt sources; set ZBUDF_DEBIAN_MIRROR"
  local new=$root.new started=$SECONDS dir
  for dir in "$root" "$new"; do
    if [ -e "$dir" ]; then
      has_mounts_below "$dir" && die "$dir has something mounted inside; not removing it"
      rm -rf --one-file-system "$dir"
    fi
  done
  mkdir -p "$(dirname "$root")"
  echo "debian-root.sh: building the Debian $release root with Firebird $firebird in $root (once; kept for later runs)" >&2
  local log=$root.log
  if ! debootstrap --variant=minbase "$codename" "$new" "$mirror" > "$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "debootstrap failed (log: $log)"
  fi
  # No service of the packages starts inside the root.
  printf '#!/bin/sh\nexit 101\n' > "$new/usr/sbin/policy-rc.d"
  chmod 755 "$new/usr/sbin/policy-rc.d"
  # shellcheck disable=SC2086
  if ! chroot_with_proc "$new" sh -c "apt-get update -qq && apt-get install -y -qq --no-install-recommends $packages && apt-get clean" >> "$log" 2>&1; then
    tail -n 30 "$log" >&2
    die "installing Firebird $firebird in the root failed (log: $log)"
  fi
  local fb_root
  fb_root=$(cd "$new" && ls -d usr/lib/*/firebird/"$firebird" 2> /dev/null | head -n 1 || true)
  [ -n "$fb_root" ] || die "no usr/lib/*/firebird/$firebird in the root"
  [ -f "$new/etc/firebird/$firebird/firebird.conf" ] || die "no etc/firebird/$firebird/firebird.conf in the root"
  printf 'FB_ROOT=/%s\nFB_CONF=/etc/firebird/%s/firebird.conf\n' "$fb_root" "$firebird" > "$new/.zbudf-env"
  echo "$recipe" > "$new/.zbudf-complete"
  mv "$new" "$root"
  echo "debian-root.sh: root ready in $((SECONDS - started)) s" >&2
}

# Takes the root's lock, builds the root unless it is complete, and keeps the
# lock shared on descriptor 9: a rebuild waits until no command runs on it.
lock_complete_root() {
  need_root
  mkdir -p "$(dirname "$root")"
  exec 9> "$lock"
  flock 9
  root_complete || build_root
  flock -s 9
}

# Undoes the mounts of `inside`, the last first.
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2> /dev/null || umount -l "${mounted[i]}"
  done
}

# The mounts and the command of `exec`, in the namespace they live in:
#   inside TMP UDF UDR NBINDS BIND... COMMAND [ARG...]
inside() {
  local tmp=$1 udf=$2 udr=$3 nbinds=$4
  shift 4
  local binds=("${@:1:$nbinds}")
  shift "$nbinds"
  local merged=$tmp/root dir
  mounted=()  # global: the EXIT trap reads it after this function returns
  trap unmount_all EXIT
  trap 'exit 130' INT TERM
  mkdir -p "$tmp/upper" "$tmp/work" "$merged"
  mount -t overlay overlay -o "lowerdir=$root,upperdir=$tmp/upper,workdir=$tmp/work" "$merged"
  mounted+=("$merged")
  mount --bind /proc "$merged/proc"
  mounted+=("$merged/proc")
  for dir in ${binds[@]+"${binds[@]}"}; do
    mkdir -p "$merged$dir"
    mount --bind "$dir" "$merged$dir"
    mounted+=("$merged$dir")
  done
  # shellcheck disable=SC1091
  . "$root/.zbudf-env"
  if [ -n "$udf" ]; then
    install -D -m 644 "$udf" "$merged$FB_ROOT/UDF/zbUdf.so"
    bash "$here/firebird-conf.sh" "$merged$FB_CONF" "UdfAccess = Restrict $FB_ROOT/UDF" > "$tmp/firebird.conf"
    cat "$tmp/firebird.conf" > "$merged$FB_CONF"
  fi
  [ -z "$udr" ] || install -D -m 644 "$udr" "$merged$FB_ROOT/plugins/udr/libzbUdr.so"
  chroot "$merged" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

cmd_exec() {
  local udf="" udr="" binds=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --udf) udf=$(realpath "${2:?}"); shift 2 ;;
      --udr) udr=$(realpath "${2:?}"); shift 2 ;;
      --bind) binds+=("$(realpath "${2:?}")"); shift 2 ;;
      --) shift; break ;;
      *) usage ;;
    esac
  done
  [ $# -gt 0 ] || usage
  lock_complete_root
  local tmp rc=0
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/zbudf-debian-$release.XXXXXX")
  local args=("$tmp" "$udf" "$udr" "${#binds[@]}" ${binds[@]+"${binds[@]}"} "$@")
  # A private mount namespace keeps the mounts out of the host's mount table
  # altogether; where that is not allowed the trap of `inside` undoes them.
  if unshare --mount --propagation private true 2> /dev/null; then
    unshare --mount --propagation private bash "$here/debian-root.sh" "$release" inside "${args[@]}" || rc=$?
  else
    (inside "${args[@]}") || rc=$?
  fi
  if has_mounts_below "$tmp"; then
    echo "debian-root.sh: $tmp still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$tmp"
  fi
  return $rc
}

cmd=${1:-}
[ -n "$cmd" ] || usage
shift
case "$cmd" in
  path) echo "$root" ;;
  ensure) lock_complete_root; echo "$root" ;;
  exec) cmd_exec "$@" ;;
  inside) inside "$@" ;;
  *) usage ;;
esac
