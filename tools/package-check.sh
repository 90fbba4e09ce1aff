#!/usr/bin/env bash
# Proves the Debian package on fresh Debian 12 systems, as a newcomer would meet it:
#  1. in a fresh chroot, a clone of the committed HEAD builds the package with the README's
#     package command (between the package-command markers);
#  2. in another fresh chroot, without any source tree, `apt-get install ./zorbel_*.deb` installs it
#     with every dependency from Debian, and the programs run from /usr/bin: the three --version,
#     `comload --create T.db --image <sample>` and `comload T.db --export T.pdf`;
#  3. there, the report shows its fonts and text, lintian checks the package, desktop-file-validate
#     the desktop entries and `appstreamcli validate --no-net` the metadata; removing the package
#     leaves nothing behind.
# usage: tools/package-check.sh [PROJECT_DIR]     (as root; about 15 minutes on two cores)
#        PACKAGE=zorbel_<version>_amd64.deb tools/package-check.sh   checks that package (2. and 3.)
# The base system is cached in /tmp/fresh-base.tar (made with mmdebstrap when missing, never
# changed). Chroots: /tmp/package-check-build and /tmp/package-check-install. The package and the
# logs (build.log, install.log) are left in /tmp/package-check/.
set -euo pipefail
src=$(git -C "${1:-$(dirname "$0")/..}" rev-parse --show-toplevel)
base=/tmp/fresh-base.tar
build_root=/tmp/package-check-build
install_root=/tmp/package-check-install
out=/tmp/package-check
sample=comload/tests/data/zorb03-current.bin

[ "$(id -u)" -eq 0 ] || { echo "package-check: run as root (it makes chroots)" >&2; exit 2; }
command -v mmdebstrap >/dev/null || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
}
[ -f "$base" ] || mmdebstrap --variant=minbase --include=git,ca-certificates,sudo bookworm "$base"

unmount() { for m in dev sys proc; do umount -lq "$1/$m" 2>/dev/null || true; done; }
cleanup() { unmount "$build_root"; unmount "$install_root"; }
trap cleanup EXIT
# A fresh system in folder $1, with /proc, /sys, /dev and name resolution.
fresh() {
  unmount "$1"
  rm -rf "$1"
  mkdir -p "$1"
  tar -C "$1" -xf "$base"
  mount -t proc proc "$1/proc"
  mount --rbind /sys "$1/sys"
  mount --make-rslave "$1/sys"
  mount --rbind /dev "$1/dev"
  mount --make-rslave "$1/dev"
  cp /etc/resolv.conf "$1/etc/resolv.conf" 2>/dev/null || true
}
# Runs a command in chroot $1 as a login without a desktop would.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    bash -c "$*"
}
rm -rf "$out"
mkdir -p "$out"

if [ -n "${PACKAGE:-}" ]; then
  cp "$PACKAGE" "$out/"
  deb=$(basename "$PACKAGE")
else
echo "== 1. the README's package command on a fresh clone of $(git -C "$src" rev-parse --short HEAD)"
fresh "$build_root"
git clone -q "$src" "$build_root/root/project"
command=$(sed -n '/<!-- package-command -->/,/<!-- \/package-command -->/p' "$src/README.md" |
  grep -v -e '^<!--' -e '^```')
echo "+ $command"
if ! in_root "$build_root" "cd /root/project && $command" >"$out/build.log" 2>&1; then
  echo "package command FAILED (see $out/build.log)"
  tail -15 "$out/build.log"
  exit 1
fi
debs=("$build_root"/root/project/build/package/zorbel_*.deb)
[ -f "${debs[0]}" ] || { echo "no package in build/package/"; exit 1; }
cp "${debs[0]}" "$out/"
deb=$(basename "${debs[0]}")
echo "built build/package/$deb ($(stat -c %s "$out/$deb") bytes)"
unmount "$build_root"
fi

echo "== 2. install on a fresh system without the source tree"
fresh "$install_root"
mkdir -p "$install_root/tmp/check"
cp "$out/$deb" "$install_root/tmp/check/"
git -C "$src" show "HEAD:$sample" >"$install_root/tmp/check/sample.bin"
status=0
check() {
  local what=$1
  shift
  echo "+ $what"
  if in_root "$install_root" "$*" 2>&1 | tee -a "$out/install.log" | sed 's/^/    /'; then
    return 0
  fi
  echo "    FAILED"
  status=1
}
check "apt-get install ./$deb" \
  "cd /tmp/check && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$deb >/tmp/check/apt.log 2>&1 || { tail -20 /tmp/check/apt.log; exit 1; }; grep -e zorbel -e '^W:' /tmp/check/apt.log || true"
check "no source tree" "! find / -xdev \\( -name CMakePresets.json -o -name tform1.cpp \\) | grep . && echo none"
check "diskview --version" "diskview --version"
check "usbload --version" "usbload --version"
check "comload --version" "comload --version"
check "comload --create T.db --image sample.bin" \
  "cd /tmp/check && comload --create T.db --image sample.bin && ls -l T.db"
check "comload T.db --export T.pdf" \
  "cd /tmp/check && comload T.db --export T.pdf && head -c 5 T.pdf | grep -q '%PDF-' && ls -l T.pdf"
check "what the package installed" \
  "dpkg -L zorbel | while read -r f; do [ -f \"\$f\" ] && echo \"\$f\"; done;" \
  "dpkg-query -W -f='Depends: \${Depends}\n' zorbel"

echo "== 3. checks of the package and its files"
check "install the checkers" \
  "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lintian desktop-file-utils appstream poppler-utils >/dev/null 2>&1"
check "the report's fonts and text (pdffonts, pdftotext)" \
  "cd /tmp/check && pdffonts T.pdf && pdftotext -l 1 T.pdf - | head -12"
check "desktop-file-validate" \
  "for f in /usr/share/applications/ru.velmar.zorbel.*.desktop; do desktop-file-validate \$f && echo \"\$f: valid\"; done"
check "appstreamcli validate --no-net" \
  "for f in /usr/share/metainfo/ru.velmar.zorbel.*.metainfo.xml; do echo \$f; appstreamcli validate --no-net \$f || exit 1; done"
check "lintian $deb" "lintian --fail-on error --display-info --pedantic /tmp/check/$deb; echo \"lintian: \$? (0: no errors)\""
check "apt-get purge zorbel leaves nothing" \
  "DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zorbel >/dev/null && ! ls /usr/bin/diskview /usr/lib/udev/rules.d/70-zorbel04.rules 2>/dev/null"

if [ $status -eq 0 ]; then echo "package check: passed ($out/$deb)"; else echo "package check: FAILED"; fi
exit $status
