#!/usr/bin/env bash
# The README's and the installation page's commands, typed as written on a
# stock Debian 12 or 13: each page's shell blocks for the release
# (tests/package/doc_blocks.py) run one after the other in a throwaway
# overlay of the cached Debian root of that release (tests/support/debian-root.sh),
# whose /etc/hosts is the one Debian's installer writes and whose
# firebird.conf is the packaged one, unedited; the release's server is
# installed by the page's own apt-get line and started by its own init
# script. Each block must exit with status 0 and print the answer the page
# shows after it (tests/package/docs_in_root.sh).
#
# Two steps run outside the root: the block that builds the package runs its
# cmake lines here, in a copy of the sources, configured for the release
# (this machine is a Debian 12 one; its build packages are checked to be the
# block's); and the packages the blocks install are downloaded beforehand,
# since the server runs in a network namespace of its own that reaches only
# its own loopback (the packaged server listens on localhost's addresses,
# and is ended with that namespace's processes at the latest).
#
#   tests/e2e_install_debian.sh 12|13 SOURCE_DIR WORK_DIR
#
# Exits 77 where the root cannot be used here (not root, no debootstrap, no
# Debian mirror, no network namespaces).
set -euo pipefail
release=${1:?usage: e2e_install_debian.sh 12|13 SOURCE_DIR WORK_DIR}
source_dir=$(cd "${2:?usage: e2e_install_debian.sh 12|13 SOURCE_DIR WORK_DIR}" && pwd)
work=${3:?usage: e2e_install_debian.sh 12|13 SOURCE_DIR WORK_DIR}
jobs=${ZBUDF_PACKAGE_JOBS:-4}
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $* ($((SECONDS - started)) s)"; }
started=$SECONDS
case "$release" in 12 | 13) ;; *) fail "no Debian $release root" ;; esac

[ "$(id -u)" -eq 0 ] || { echo "SKIP: the Debian $release root needs root (chroot, mount)"; exit 77; }
unshare --net --pid --fork --mount-proc true 2> /dev/null ||
  { echo "SKIP: no network and process namespaces here"; exit 77; }
rc=0
bash "$source_dir/tests/support/debian-root.sh" "$release" ensure > /dev/null || rc=$?
[ $rc -eq 0 ] || exit $rc
mkdir -p "$work"
work=$(cd "$work" && pwd)

step "a clone of the sources, the pages' blocks for Debian $release"
clone=$work/src
rm -rf "$clone" "$work/blocks" "$work/archives"
mkdir -p "$clone" "$work/archives/partial"
(cd "$source_dir" && git ls-files -z -co --exclude-standard | xargs -0 -I{} sh -c '[ ! -e "$1" ] || echo "$1"' - {} |
  tar -cf - -T -) | tar -xf - -C "$clone"
pages=(README.md docs/install.md)
for page in "${pages[@]}"; do
  python3 "$source_dir/tests/package/doc_blocks.py" "$clone/$page" "$release" "$work/blocks/${page//\//_}"
done
# The one build block, the same on both pages.
build_blocks=$(grep -lx build "$work"/blocks/*/*.kind | sed 's/\.kind$/.sh/')
[ "$(wc -l <<< "$build_blocks")" -eq 2 ] || fail "not one package build block on each page: $build_blocks"
cmp -s $build_blocks || fail "the pages build the package with other commands: $build_blocks"
build_block=$(head -n 1 <<< "$build_blocks")

step "the package, by the build block"
while read -r line; do
  case "$line" in
    "apt-get install -y "*)
      # This machine's own packages: those the block names must be there.
      for package in ${line#apt-get install -y }; do
        dpkg-query -W -f '${Status}\n' "$package" 2> /dev/null | grep -qx 'install ok installed' ||
          fail "the build block installs $package, which this machine lacks"
      done ;;
    "cmake -S . -B build "*)
      read -ra args <<< "${line#cmake -S . -B build }"
      (cd "$clone" && cmake -S . -B build "${args[@]}" -DZBUDF_DEBIAN_RELEASE="$release") > "$work/configure.log" 2>&1 ||
        { cat "$work/configure.log"; fail "$line"; } ;;
    "cmake --build build --target package")
      (cd "$clone" && cmake --build build -j "$jobs" --target package) > "$work/package.log" 2>&1 ||
        { tail -n 30 "$work/package.log"; fail "$line"; } ;;
    *) fail "a line of the build block this test does not know: $line" ;;
  esac
done < "$build_block"
ls "$clone"/build/zbudf_*~deb"$release"_amd64.deb > /dev/null || fail "no package for Debian $release in build/"

step "the packages the blocks install, downloaded into the root's cache"
grep -h '^apt-get install ' $(grep -lx admin "$work"/blocks/*/*.kind | sed 's/\.kind$/.sh/') | sort -u |
  while read -r line; do
    bash "$source_dir/tests/support/debian-root.sh" "$release" exec --bind "$work" -- \
      sh -c "cd '$clone' && ${line/apt-get install/apt-get install --download-only -q -o Dir::Cache::Archives=$work/archives}" \
      > "$work/download.log" 2>&1 || { cat "$work/download.log"; fail "downloading for: $line"; }
  done

for page in "${pages[@]}"; do
  step "$page, typed in a clean Debian $release root"
  cp "$source_dir/tests/package/docs_in_root.sh" "$work/"
  unshare --net --pid --fork --mount-proc bash -c 'ip link set lo up && exec "$@"' - \
    bash "$source_dir/tests/support/debian-root.sh" "$release" exec --bind "$work" -- \
    bash "$work/docs_in_root.sh" "$work" "$work/blocks/${page//\//_}" "$clone" || fail "$page on Debian $release"
done
rm -rf "$clone" "$work/archives"
step "the pages' commands on Debian $release: ok"
