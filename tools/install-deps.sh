#!/usr/bin/env bash
# Installs, from Debian's packages, everything the three programs and their tests need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  qt6-base-dev qt6-serialport-dev qt6-image-formats-plugins qt6-translations-l10n libgl1-mesa-dev
  libhidapi-dev libxlsxwriter-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fonts-dejavu
  xvfb xauth poppler-utils python3-openpyxl python3-dbfread python3-xlrd libfreexl-dev
  libreoffice-calc-nogui  # reads the workbooks back as a user's spreadsheet program does
  help2man file  # the manual pages; CPack's look at the binaries before dpkg-shlibdeps
  clang-format   # the sources' layout, checked by the tests
  locales        # the users' locale, ru_RU.UTF-8, in which the tests run
  acl attr       # setfacl and setfattr: the tests share a file as users do, and check it stays so
)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The users' locale. The tests run in it; without it generated the C library silently stays in
# "C" and a fault of the Russian desktop (a decimal comma inside a file) never shows.
if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  "${sudo_cmd[@]}" sed -i 's/^# *\(ru_RU.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen
fi

# Access to the ЗОРБЕЛ.04's hidraw node for the user at the machine (usbload).
rule_src="$(dirname "$0")/../resources/udev/70-zorbel04.rules"
rule_dst=/etc/udev/rules.d/70-zorbel04.rules
if [ -d /etc/udev/rules.d ] && ! cmp -s "$rule_src" "$rule_dst"; then
  "${sudo_cmd[@]}" install -m 0644 "$rule_src" "$rule_dst"
  if command -v udevadm >/dev/null; then "${sudo_cmd[@]}" udevadm control --reload-rules || true; fi
fi
