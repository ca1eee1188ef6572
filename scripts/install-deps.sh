#!/usr/bin/env bash
# Installs, with apt-get, whatever the build, the tests and the demo need and
# the machine does not have yet. Safe to run again: it installs nothing when
# everything is present.
#
#   scripts/install-deps.sh                    everything
#   scripts/install-deps.sh --firebird-build   only what building Firebird from
#                                              its source needs (scripts/firebird-build.sh
#                                              runs it in the Debian 13 root for Firebird 6)
set -euo pipefail
# Firebird built from its source tarball (scripts/firebird-build.sh).
firebird_build=(
  g++ make cmake autoconf automake libtool libtool-bin libedit-dev libtommath-dev libtomcrypt-dev
  libicu-dev zlib1g-dev libncurses-dev unzip xz-utils
)
packages=(
  g++ cmake make binutils python3
  libgtest-dev googletest libbenchmark-dev libboost-dev
  firebird3.0-server-core firebird3.0-utils firebird-dev libib-util
  firebird3.0-server iproute2
  clang libclang-rt-14-dev
  debootstrap dpkg-dev file lintian
  # The Windows modules: cross compilers, Wine to run their tests (the
  # 32-bit loader comes from the i386 architecture), and a compiler cache.
  mingw-w64 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
  wine wine64 wine32:i386 ccache
  "${firebird_build[@]}"
)
case "${1:-}" in
  --firebird-build) packages=("${firebird_build[@]}") ;;
  '') ;;
  *) echo "usage: install-deps.sh [--firebird-build]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2> /dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo > /dev/null || { echo "run as root or install sudo" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
foreign=$(dpkg --print-foreign-architectures)
if [[ " ${missing[*]} " == *":i386 "* && $'\n'$foreign$'\n' != *$'\n'i386$'\n'* ]]; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"

# The server package starts the system's Firebird server at once. The tests
# run private servers of their own (tests/support/fb-server.sh) and never use it:
# when this script has just installed it, stop it again, so that a test
# machine is not left with a server listening on port 3050. It stays
# enabled; an administrator starts it with `service firebird3.0 start`.
if [[ " ${missing[*]} " == *" firebird3.0-server "* ]]; then
  "${sudo[@]}" invoke-rc.d firebird3.0 stop > /dev/null 2>&1 || true
fi
