#!/usr/bin/env bash
# The Debian package of one release, made and used as an administrator would:
# a build configured for the release makes it with one command, lintian
# finds no error or warning in it, and in an overlay of the cached Debian
# root of that release (tests/support/debian-root.sh) tests/package/in_root.sh
# installs it with apt-get, uses what it installed, removes and purges it.
#
#   tests/package/check_package.sh 12|13 SOURCE_DIR WORK_DIR
#
# WORK_DIR keeps the package's build between runs. Exits 77 where the root
# cannot be used here (not root, no debootstrap, no Debian mirror).
set -euo pipefail
release=${1:?usage: check_package.sh 12|13 SOURCE_DIR WORK_DIR}
source_dir=$(cd "${2:?usage: check_package.sh 12|13 SOURCE_DIR WORK_DIR}" && pwd)
work_dir=${3:?usage: check_package.sh 12|13 SOURCE_DIR WORK_DIR}
jobs=${ZBUDF_PACKAGE_JOBS:-4}
case "$release" in
  12) firebird=3.0 ;;
  13) firebird=4.0 ;;
  *) echo "usage: check_package.sh 12|13 SOURCE_DIR WORK_DIR" >&2; exit 2 ;;
esac
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $* ($((SECONDS - started)) s)"; }
started=$SECONDS

[ "$(id -u)" -eq 0 ] || { echo "SKIP: the Debian $release root needs root (chroot, mount)"; exit 77; }
rc=0
bash "$source_dir/tests/support/debian-root.sh" "$release" ensure > /dev/null || rc=$?
[ $rc -eq 0 ] || exit $rc

step "the package: cmake --build BUILD --target package"
build=$work_dir/build
mkdir -p "$work_dir"
rm -f "$build"/zbudf_*.deb
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZBUDF_WERROR=ON \
  -DZBUDF_TESTS=OFF -DZBUDF_BENCH=OFF -DZBUDF_DEBIAN_RELEASE="$release" > "$work_dir/configure.log" 2>&1 ||
  { cat "$work_dir/configure.log"; fail "configure"; }
cmake --build "$build" -j "$jobs" --target package > "$work_dir/package.log" 2>&1 ||
  { tail -n 30 "$work_dir/package.log"; fail "cmake --build --target package"; }
version=$("$build/zbudf-ddl" --version) || fail "zbudf-ddl --version"
version=${version#zbudf-ddl }
debs=("$build"/zbudf_*.deb)
deb=$build/zbudf_${version}-1~deb${release}_amd64.deb
[ ${#debs[@]} -eq 1 ] && [ "${debs[0]}" = "$deb" ] || fail "made ${debs[*]}, not $deb"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-1~deb$release" ] || fail "Version: $(dpkg-deb -f "$deb" Version)"

# Depends: the release's server core and a package for every library the
# ELF files need (the owner of that library here).
depends=$(dpkg-deb -f "$deb" Depends)
names=" $(sed -E 's/ \([^)]*\)//g; s/,/ /g' <<< "$depends") "
[[ $names == *" firebird$firebird-server-core "* ]] || fail "Depends lacks firebird$firebird-server-core: $depends"
contents=$work_dir/contents
rm -rf "$contents"
dpkg-deb -x "$deb" "$contents"
while read -r library; do
  owner=$(dpkg -S "*/x86_64-linux-gnu/$library" 2> /dev/null | head -n 1 | cut -d: -f1) || true
  [ -n "$owner" ] || fail "no package here owns $library"
  [[ $names == *" $owner "* ]] || fail "Depends lacks $owner, which holds $library: $depends"
done < <(find "$contents" -type f \( -name '*.so' -o -path '*/bin/*' \) -exec objdump -p {} \; |
  awk '$1 == "NEEDED" { print $2 }' | sort -u)

# Contents: the modules in the release's Firebird folders, the tool and its
# manual page, the scripts, the documents; nothing else, nothing in /usr/local.
fb_root=usr/lib/x86_64-linux-gnu/firebird/$firebird
expected=(usr/bin/zbudf-ddl "$fb_root/UDF/zbUdf.so" "$fb_root/plugins/udr/libzbUdr.so"
  usr/share/man/man1/zbudf-ddl.1.gz usr/share/doc/zbudf/copyright usr/share/doc/zbudf/changelog.Debian.gz
  usr/share/doc/zbudf/README.md usr/share/doc/zbudf/README.Debian)
for script in zbUdf zbUdf-drop zbUdf-win1251 zbUdr zbUdr-drop zbUdr-win1251 zbUdr-utf8 zbUdr-switch \
  zbUdf-switch; do
  expected+=("usr/share/zbudf/$script.sql")
done
for f in "${expected[@]}"; do [ -f "$contents/$f" ] || fail "not in the package: /$f"; done
outside=$(cd "$contents" && find . ! -type d | sed 's|^\./||' |
  grep -vxF -f <(printf '%s\n' "${expected[@]}") | grep -vE '^usr/share/doc/zbudf/' || true)
[ -z "$outside" ] || fail "unexpected files in the package: $outside"
# README.Debian: the administrator's steps on this release, with its own
# folders, service and UdfAccess line (added on Debian 13, whose packaged
# line is commented out), put back in its removal; nothing of building.
readme=$contents/usr/share/doc/zbudf/README.Debian
case "$release" in
  12) udf_on="sed -i 's|^UdfAccess = None\$|UdfAccess = Restrict /$fb_root/UDF|' /etc/firebird/3.0/firebird.conf"
      udf_off="sed -i 's|^UdfAccess = Restrict /$fb_root/UDF\$|UdfAccess = None|' /etc/firebird/3.0/firebird.conf" ;;
  13) udf_on="echo 'UdfAccess = Restrict /$fb_root/UDF' >> /etc/firebird/4.0/firebird.conf"
      udf_off="sed -i '\\|^UdfAccess = Restrict /$fb_root/UDF\$|d' /etc/firebird/4.0/firebird.conf" ;;
esac
for line in "$udf_on" "$udf_off" "service firebird$firebird restart" \
  "set -a; . /etc/firebird/$firebird/SYSDBA.password; set +a" "zbudf-ddl --check /$fb_root/UDF/zbUdf.so" \
  "isql-fb -q -i /usr/share/zbudf/zbUdr-switch.sql localhost:/srv/db/legacy.fdb" "apt-get purge zbudf"; do
  grep -qxF "  $line" "$readme" || fail "README.Debian lacks the line: $line"
done
on_line=$(grep -nxF "  $udf_on" "$readme" | cut -d: -f1)
off_line=$(grep -nxF "  $udf_off" "$readme" | cut -d: -f1)
[ "$(wc -l <<< "$on_line")" -eq 1 ] && [ "$off_line" -gt "$on_line" ] ||
  fail "README.Debian: the UdfAccess line not put back after it was set"
! grep -nE 'cmake|127\.0\.0\.1:/|firebird/(3|4)\.0' "$readme" | grep -vF "firebird/$firebird" | grep . ||
  fail "README.Debian names building, 127.0.0.1 or another release's folders"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes, $(cd "$contents" && find . ! -type d | wc -l) files"
echo "Depends: $depends"

step "lintian"
lintian --display-info --pedantic "$deb" > "$work_dir/lintian.log" 2>&1 || true
grep -v 'running with root privileges' "$work_dir/lintian.log" || true
if grep -E '^[EW]: ' "$work_dir/lintian.log"; then fail "lintian reports errors or warnings"; fi

step "install, use, remove and purge in the Debian $release root"
inside=$work_dir/root
rm -rf "$inside"
mkdir -p "$inside"
cp "$deb" "$source_dir/tests/package/in_root.sh" "$source_dir/tests/support/firebird-conf.sh" "$inside/"
bash "$source_dir/tests/support/debian-root.sh" "$release" exec --bind "$inside" -- \
  bash "$inside/in_root.sh" "$inside" "$(basename "$deb")" "$version" ||
  fail "in the Debian $release root"
rm -rf "$inside" "$contents"
step "package for Debian $release: ok"
